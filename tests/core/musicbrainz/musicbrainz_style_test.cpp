/*
 * Checks how titles are put into MusicBrainz spelling and how they are cut into words for
 * comparison. The last check ties both together: styling a title must not change the words it
 * yields.
 */
#include <gtest/gtest.h>

#include "musicbrainz/musicbrainz_style.h"

namespace orv {
namespace {

// Small words are lowered only inside a phrase and only when spelled with one leading capital:
// "And" becomes "and", while "AND" and "aND" stay. A colon or a spaced dash starts a new phrase.
TEST(MusicBrainzStyle, Styled) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Songs Of The Sea", "Songs of the Sea"},
      {"Of Mice And Men", "Of Mice and Men"},
      {"Back From The Edge", "Back From the Edge"},
      {"Over And Out", "Over and Out"},
      {"Look At The", "Look at The"},  // the last word stays
      {"Part One: The Beginning", "Part One: The Beginning"},
      {"Live - The Best", "Live - The Best"},
      {"Live – The Best", "Live – The Best"},
      {"Rock AND Roll", "Rock AND Roll"},
      {"Rock aND Roll", "Rock aND Roll"},
      {"Take A Chance", "Take a Chance"},
      {"Don't Stop", "Don’t Stop"},
      {"'Round Midnight", "’Round Midnight"},
      {"Re-Entry", "Re‐Entry"},
      {"1-2-3", "1-2-3"},
      {"Wait...", "Wait…"},
      {"Rock  And  Roll", "Rock  and  Roll"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MusicBrainzStyle::styled(in), out) << in;
}

TEST(MusicBrainzStyle, Words) {
  using W = std::vector<std::string>;
  // Typographic signs fold back to ASCII or drop out, and a lone slash stays a word.
  EXPECT_EQ(MusicBrainzStyle::words("Don’t Stop… Now!"), (W{"don't", "stop", "now"}));
  EXPECT_EQ(MusicBrainzStyle::words("R&B / Soul"), (W{"r&b", "/", "soul"}));
  EXPECT_EQ(MusicBrainzStyle::words("Re‐Entry “Live”"), (W{"re-entry", "live"}));
  EXPECT_EQ(MusicBrainzStyle::words(""), W{});
  // A styled and an unstyled title compare word by word.
  EXPECT_EQ(MusicBrainzStyle::words(MusicBrainzStyle::styled("Don't Stop Me Now...")),
            MusicBrainzStyle::words("don't stop me now"));
}

}  // namespace
}  // namespace orv
