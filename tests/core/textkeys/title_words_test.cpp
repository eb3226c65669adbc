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

}  // namespace
}  // namespace orv
