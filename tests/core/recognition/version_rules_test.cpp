// Whether a recording is the heard version of a song.

#include "recognition/version_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testlib/candidate_records.h"

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;

// Everything but the title and the note is fixed, so these two alone decide the answers below.
Candidate recording(std::optional<std::string> title, std::optional<std::string> note = {}) {
  Candidate c = test::song("r", std::move(title), "Ann");
  c.note = std::move(note);
  return c;
}

TEST(VersionRules, SameVersion) {
  struct Case {
    Candidate candidate;
    std::optional<std::string> heard;
    bool same;
    // The answer when a live mark on one side is overlooked. Other marks still count.
    bool apartFromLive;
  };
  // A live mark may stand in the note or in the title's brackets. Overlooking it makes Song (Live)
  // match Song, but Song (Live Acoustic) still differs by the word acoustic, and a live club mix
  // still differs from a radio mix. The shape of the brackets does not matter.
  const Case cases[] = {
      {recording("Song"), "Song", true, true},
      {recording("Song (Club Mix)"), "Song (Radio Mix)", false, false},
      {recording("Song (Club Mix)"), "Song [Club Mix]", true, true},
      {recording("Song", "live"), "Song", false, true},
      {recording("Song", "live"), "Song (Live)", true, true},
      {recording("Song (Live)"), "Song", false, true},
      {recording("Song (Live Acoustic)"), "Song", false, false},
      {recording("Song (Remix)"), "Song", false, false},
      {recording("Song (Live) [Club Mix]"), "Song (Radio Mix)", false, false},
      {recording("Song (Spanish Version)"), "Song (Live)", false, false},
      {recording("Song", "demo"), std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    const std::string label = c.candidate.title.value_or("") + " / " +
                              c.candidate.note.value_or("") + " | " + c.heard.value_or("(absent)");
    EXPECT_EQ(R::sameVersion(c.candidate, test::hint(c.heard)), c.same) << label;
    EXPECT_EQ(R::sameVersionApartFromLive(c.candidate, test::hint(c.heard)), c.apartFromLive)
        << label;
  }
}

// The word live counts in a note or in brackets, even with a place or date after it. In the title
// proper, as in Live Forever, it is part of the name.
TEST(VersionRules, LiveTakes) {
  EXPECT_TRUE(R::isLive(recording("Song", "live, 1994-06-11")));
  EXPECT_TRUE(R::isLive(recording("Alone Again Or (Live at China Theatre Stockholm, 04.25.2003)")));
  EXPECT_FALSE(R::isLive(recording("Live Forever")));
  EXPECT_TRUE(R::isLive(test::hint("Song (Live)")));
  EXPECT_FALSE(R::isLive(test::hint(std::nullopt)));
}

}  // namespace
}  // namespace orv
