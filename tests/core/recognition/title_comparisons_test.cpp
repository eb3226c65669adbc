// The title keys and title comparisons of the recognition rules.

#include "recognition/title_comparisons.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testlib/candidate_records.h"

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;
using Text = std::optional<std::string>;

// The first title is mended with words from the second. A starred token that fits a word there is
// replaced by it in lower case, so L*ve Me gives love Me, while the other words keep their case
// and a bracket stays in place.
TEST(TitleComparisons, Uncensored) {
  EXPECT_EQ(R::uncensored("L*ve Me", "Love Me"), "love Me");
  EXPECT_EQ(R::uncensored("F**k You (Live)", "Fuck You"), "fuck You (Live)");
  EXPECT_EQ(R::uncensored("\"B*tch\"", "Bitch Better"),
            "\"bitch\"");                              // quotes trimmed off the token
  EXPECT_EQ(R::uncensored("***", "Love"), "***");      // no letter to match
  EXPECT_EQ(R::uncensored("L*ve", "Loving"), "L*ve");  // no word of that length
  // A title with no star comes back as it was, capital included, and so does a starred one that
  // has nothing to be compared with. An absent title stays absent instead of becoming an empty
  // one.
  EXPECT_EQ(R::uncensored("Song", "Other"), "Song");
  EXPECT_EQ(R::uncensored("L*ve", std::nullopt), "L*ve");
  EXPECT_EQ(R::uncensored(std::nullopt, "Love"), std::nullopt);
}

// Numerals are read in lower case and in their regular form. Malformed ones such as iiii and vx
// give no value instead of a sum, and empty text gives no value instead of 0.
TEST(TitleComparisons, RomanNumerals) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {{"iv", 4},
                        {"ix", 9},
                        {"xiv", 14},
                        {"xxxix", 39},
                        {"i", 1},
                        {"iiii", std::nullopt},
                        {"vx", std::nullopt},
                        {"xxxx", std::nullopt},
                        {"XL", std::nullopt},
                        {"ic", std::nullopt},
                        {"", std::nullopt},
                        {"IV", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(R::romanNumeral(c.text), c.value) << c.text;
}

// Keys drop the bracketed and dashed tails, and fold case, width and accents. A number is spelled
// out after a part word: Pt. 20 gives part twenty, while Song 21 has no part word and keeps its
// digits.
TEST(TitleComparisons, TitleKeys) {
  struct Case {
    Text title;
    const char* key;
  };
  const Case cases[] = {
      {"Part II", "part two"},
      {"Vol. 3", "vol three"},
      {"Love U", "love you"},
      {"Tom & Jerry", "tom and jerry"},
      {"Song (Live) - 2011 Remaster", "song"},
      {"007", "007"},
      {"Chapter XXI", "chapter xxi"},
      {"Pt. 20", "part twenty"},
      {"Song 21", "song 21"},
      {"II", "ii"},  // a numeral only counts after a part word
      {"Act 2: IVc. Dance des Cygnes - Dance des Cygnes", "act two ivc dance des cygnes"},
      {"Ｌｏｖｅ", "love"},  // width folded
      {"夜に駆ける", "夜に駆ける"},
      {"Kraków", "krakow"},
      {"Pt. ２", "part two"},  // a full-width digit is a digit
      {std::nullopt, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(R::titleKey(c.title), c.key) << c.title.value_or("(absent)");
}

// Takes finished title keys, with the longer one on either side. A trailing two or ii marks a
// sequel, but one or i does not, since the first part is the song itself. An empty key has no
// sequels.
TEST(TitleComparisons, Sequels) {
  EXPECT_TRUE(R::isSequel("song", "song two"));
  EXPECT_TRUE(R::isSequel("song ii", "song"));
  EXPECT_FALSE(R::isSequel("song", "song one"));
  EXPECT_FALSE(R::isSequel("song", "song i"));
  EXPECT_FALSE(R::isSequel("song", "other song two"));
  EXPECT_FALSE(R::isSequel("", "two"));
}

// Every comparison gives the same answer with its sides swapped.
struct PairCase {
  Text a;
  Text b;
  bool same;
  bool whole;
};

TEST(TitleComparisons, SameTitleAndSameWholeTitle) {
  // Song is contained in Song 2 and still differs from it, because a sequel is another song. Song
  // Remix shows the gap between the two answers: the same title, but not the same whole title. Two
  // blank titles are never the same, although their texts are equal.
  const PairCase cases[] = {
      {"Love", "Glove", true, false},  // substring; one word is too short a run
      {"Song", "Song 2", false, false},
      {"Song", "Song 1", true, false},
      {"Big Song", "The Big Song (Live)", true, true},
      {"Song", "Song Remix", true, false},
      {"Hip-Hop Song", "Hip Hop Song", true, true},
      {"Hip‐Hop Song", "Hip Hop Song", true, true},  // U+2010
      {"L*ve Me", "Love Me", true, true},
      {"Part II", "Part 2", true, true},
      {"Alone Again Or", "Alone Again Or (Live at China Theatre Stockholm, 04.25.2003)", true,
       true},
      {"Alone Again Or", "Christmas All Over Again", false, false},
      {"At the Table He Sat Alone (with)",
       "At the Table He Sat Alone With a Glass and Bottle of Wine", true, true},
      {"Song", std::nullopt, false, false},
      {"  ", "  ", false, false},
      {"夜に駆ける", "夜に駆ける", true, true},      // letters of every script
      {"Song 🎵", "Song", true, true},                // the emoji separates
      {"Ｓｏｎｇ", "Song", true, true},              // width folded
      {"Café Blue", "Cafe\u0301 Blue", true, true},  // both give "cafe blue"
      {"Kraków", "Krakow", true, true},
  };
  for (const PairCase& c : cases) {
    const std::string label = c.a.value_or("(absent)") + " | " + c.b.value_or("(absent)");
    EXPECT_EQ(R::sameTitle(c.a, c.b), c.same) << label;
    EXPECT_EQ(R::sameTitle(c.b, c.a), c.same) << label;
    EXPECT_EQ(R::sameWholeTitle(c.a, c.b), c.whole) << label;
    EXPECT_EQ(R::sameWholeTitle(c.b, c.a), c.whole) << label;
  }
}

// Trims the blanks and cuts brackets and the featured artist. When cutting would leave nothing, as
// with (Intro), the bracket is kept. A blank title gives no search title, not an empty one.
TEST(TitleComparisons, SearchTitle) {
  EXPECT_EQ(R::searchTitle(test::hint("  Song (Live) feat. Ann  ")), "Song");
  EXPECT_EQ(R::searchTitle(test::hint(" (Intro) ")), "(Intro)");
  EXPECT_EQ(R::searchTitle(test::hint("  ")), std::nullopt);
  EXPECT_EQ(R::searchTitle(test::hint(std::nullopt)), std::nullopt);
}

}  // namespace
}  // namespace orv
