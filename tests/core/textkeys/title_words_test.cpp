// The word set by which recognised and looked-up titles are compared.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "textkeys/title_words.h"

namespace orv {
namespace {

TEST(TitleWords, WordSets) {
  using Words = std::set<std::string>;
  struct Case {
    std::optional<std::string> title;
    Words words;
  };
  const Case cases[] = {
      {std::nullopt, {}},
      {"  \t", {}},
      {"Blue Morning (Live) [2011]", {"blue", "morning"}},
      {"Song feat. Somebody Else", {"song"}},
      {"Song FT. X", {"song"}},
      {"(Intro)", {"intro"}},  // nothing left: the trimmed title stands in
      {"Déjà-vu, Déjà-vu!", {"deja", "vu"}},
      {"Don't Stop", {"don", "t", "stop"}},
      {"Песня о друге", {"песня", "о", "друге"}},
      {"Song 2", {"song", "2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShazamPrimaryRules::titleWords(c.title), c.words) << c.title.value_or("(absent)");
  }
}

TEST(TitleWords, TitlesAlikeShareTwoThirdsOfTheLargerSet) {
  struct Case {
    std::optional<std::string> a;
    std::optional<std::string> b;
    bool alike;
  };
  const Case cases[] = {
      {"a b c", "a b d", true},  // 3 x 2 >= 2 x 3
      {"a b", "a c", false},
      {"Blue Morning (Live)", "blue morning", true},
      {"Blue", "Blue Morning", false},
      {"Blue Morning feat. Ann", "BLUE MORNING", true},
      {"Café del Mar", "Cafe Del Mar", true},        // diacritics folded
      {"Cafe\u0301 del Mar", "Café del Mar", true},  // decomposed accent
      {"夜に駆ける", "夜に駆ける (Live)", true},     // one word of any script
      {"Ｂｌｕｅ Morning", "Blue Morning", true},    // width folded
      {"Song 🎵", "Song", true},                      // the emoji is no word
      {std::nullopt, std::nullopt, false},
      {"   ", "   ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShazamPrimaryRules::titlesAlike(c.a, c.b), c.alike)
        << c.a.value_or("(absent)") << " | " << c.b.value_or("(absent)");
    EXPECT_EQ(ShazamPrimaryRules::titlesAlike(c.b, c.a), c.alike);
  }
}

}  // namespace
}  // namespace orv
