/*
 * Checks how the guest named after a featuring word is split off an artist credit, which words
 * count as such markers, and how the guest is then moved from the credit into the title. The last
 * test depends on the rules of the first two: a credit that doesn't split stays whole, and a title
 * that already names a guest gets no second one.
 */
#include <gtest/gtest.h>

#include "textkeys/featured_artist.h"

namespace orv {
namespace {

TEST(FeaturedArtist, Split) {
  using FeaturedArtist::Split;
  struct Case {
    std::string credit;
    std::optional<Split> expected;
  };
  // A split needs a whole marker word with text on both sides. The closing bracket is dropped only
  // when the marker itself opened one: "(feat. Guest)" gives "Guest", but "feat. (Guest)" keeps
  // its brackets.
  const std::vector<Case> cases{
      {"Artist feat. Guest", Split{"Artist", "Guest"}},
      {"Artist, feat. Guest One & Guest Two", Split{"Artist", "Guest One & Guest Two"}},
      {"Artist (feat. Guest)", Split{"Artist", "Guest"}},
      {"Artist ft Guest", Split{"Artist", "Guest"}},
      {"Artist FEATURING Guest", Split{"Artist", "Guest"}},
      {"  Artist   feat.   Guest  ", Split{"Artist", "Guest"}},
      {"A feat. B feat. C", Split{"A", "B feat. C"}},  // the first marker only
      {"Artist [ft. Guest]", Split{"Artist", "Guest"}},
      {"Artist feat. (Guest)", Split{"Artist", "(Guest)"}},  // marker without a bracket
      {"Feat. Someone", std::nullopt},
      {"Artist feat.", std::nullopt},
      {"Artist featuring", std::nullopt},
      {"Artist & Guest", std::nullopt},
      {"Artist featured Guest", std::nullopt},
      {"Artist feat.: Guest", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FeaturedArtist::split(c.credit), c.expected) << c.credit;
  }
}

TEST(FeaturedArtist, MarkerWords) {
  for (const char* word : {"feat.", "(feat.", "[ft", "Featuring", "FT."}) {
    EXPECT_TRUE(FeaturedArtist::isMarkerWord(word)) << word;
  }
  // A colon after the marker spoils it, which is why "Artist feat.: Guest" has no split above.
  for (const char* word : {"feat.:", "featured", "f", ""}) {
    EXPECT_FALSE(FeaturedArtist::isMarkerWord(word)) << word;
  }
  EXPECT_TRUE(FeaturedArtist::titleNamesFeaturing("Song (feat. Guest)"));
  EXPECT_FALSE(FeaturedArtist::titleNamesFeaturing("Featured Song"));
}

TEST(FeaturedArtist, AppleStyle) {
  using TA = FeaturedArtist::TitleAndArtist;
  struct Case {
    std::optional<std::string> title, credit;
    TA expected;
  };
  // Without a title there is nowhere to put the guest, so the credit stays whole and the name
  // isn't lost. Blank texts come back as missing, and the others are trimmed.
  const std::vector<Case> cases{
      {"Song", "Artist feat. Guest", TA{"Song (feat. Guest)", "Artist"}},
      {"Song (feat. Guest)", "Artist feat. Guest", TA{"Song (feat. Guest)", "Artist"}},
      {std::nullopt, "Artist feat. Guest", TA{std::nullopt, "Artist feat. Guest"}},
      {"  ", "Artist feat. Guest", TA{std::nullopt, "Artist feat. Guest"}},
      {" Song ", " \n ", TA{"Song", std::nullopt}},
      {"Song", " Plain Artist ", TA{"Song", "Plain Artist"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FeaturedArtist::appleStyle(c.title, c.credit), c.expected)
        << c.title.value_or("(none)") << " / " << c.credit.value_or("(none)");
  }
}

}  // namespace
}  // namespace orv
