// The version kinds of titles and notes, and mix labels.

#include "textkeys/version_kinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;
using Kinds = R::VersionKinds;

TEST(VersionKinds, TitleBrackets) {
  struct Case {
    std::optional<std::string> title;
    Kinds kinds;
  };
  const Case cases[] = {
      {"Live Forever", {}},
      {"Forever (Live)", {"live"}},
      {"Song (Demolition)", {"demo"}},
      {"Song (Remixed)", {"remix", "mix"}},
      {"Song (Extended Mix)", {"extended", "mix"}},
      {"Song (Instrumental Version)", {"instrumental"}},
      {"Song (Spanish Version)", {"spanish version"}},
      {"Canción [en Español]", {"spanish version"}},
      {"Canción (Versión en Español)", {"spanish version"}},
      {"Cancio\u0301n (Versio\u0301n en Espan\u0303ol)", {"spanish version"}},  // decomposed
      {"Lied (Deutsche Fassung)", {"german version"}},
      {"Song (Live in Berlin)", {"live"}},
      {"Song (English)", {}},
      {"Song (Live", {"live"}},  // the bracket never closes
      {"Song (A Cappella) [Karaoke]", {"a cappella", "karaoke"}},
      {"Alone Again Or (Live at China Theatre Stockholm, 04.25.2003)", {"live"}},
      {"夜に駆ける (Live)", {"live"}},
      {"Song ((Live) Edit)", {"live"}},
      {"Song] (Live)", {"live"}},
      {std::nullopt, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(R::versionKinds(c.title), c.kinds) << c.title.value_or("(absent)");
  }
}

TEST(VersionKinds, LanguageKindsNeedANounOrAPreposition) {
  EXPECT_EQ(R::languageKinds("(spanish version)"), Kinds{"spanish version"});
  EXPECT_EQ(R::languageKinds("japanese-vocal"), Kinds{"japanese version"});  // punctuation splits
  EXPECT_EQ(R::languageKinds("auf deutsch"), Kinds{"german version"});
  EXPECT_EQ(R::languageKinds("english"), Kinds{});
  EXPECT_EQ(R::languageKinds("version english"), Kinds{});
}

TEST(VersionKinds, NoteWordsAreWholeWords) {
  struct Case {
    std::optional<std::string> note;
    Kinds kinds;
  };
  const Case cases[] = {
      {"live, 1999-05-02: Paris", {"live"}},
      {"alive", {}},
      {"acoustical", {}},
      {"A Cappella", {"a cappella"}},
      {"a-cappella demo", {"a cappella", "demo"}},
      {"official music video", {}},
      {"", {}},
      {std::nullopt, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(R::noteKinds(c.note), c.kinds) << c.note.value_or("(absent)");
}

TEST(VersionKinds, MixLabels) {
  EXPECT_EQ(R::mixLabel("Song [Radio Edit] (Club Mix)"), "club mix");
  EXPECT_EQ(R::mixLabel("Song (Remix)"), "remix");
  EXPECT_EQ(R::mixLabel("Song (Radio Edit)"), "");
  EXPECT_EQ(R::mixLabel("Song (Club Mix"), "");  // an open group is not listed
  EXPECT_EQ(R::mixLabel("Song (Ann's [Dub] Mix)"), "ann s dub mix");
  EXPECT_EQ(R::mixLabel("Song (Edit) Mix"), "");
  EXPECT_EQ(R::mixLabel(std::nullopt), "");
}

}  // namespace
}  // namespace orv
