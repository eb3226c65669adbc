// The folded album comparison of the match menu and the album rules.

#include "textkeys/album_menu_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv {
namespace {

// Folding drops case, accents and character width, turns punctuation into blanks, then joins runs
// of blanks and trims the ends.
TEST(AlbumMenuKeys, FoldAndReadsAlike) {
  EXPECT_EQ(AlbumMenu::fold("  Café  del-Mar! "), "cafe del mar");
  EXPECT_EQ(AlbumMenu::fold("Ｈｅｌｌｏ　Ｗｏｒｌｄ"), "hello world");  // full-width forms
  // The middle dot becomes a blank, while the Roman numeral is put in lower case but stays one
  // character, not "ii".
  EXPECT_EQ(AlbumMenu::fold("夜に駆ける・Ⅱ"), "夜に駆ける ⅱ");
  EXPECT_EQ(AlbumMenu::fold(std::nullopt), "");

  struct Case {
    std::optional<std::string> a, b;
    bool alike;
  };
  const Case cases[] = {
      {"Abbey Road", "abbey  road!", true},
      {"Café", "CAFE", true},
      {"Cafe\u0301", "café", true},  // decomposed accent
      {"Ｃａｆé", "cafe", true},
      {"!!!", "???", false},
      {std::nullopt, std::nullopt, false},
      {"Abbey Road", std::nullopt, false},
      {"Abbey Road", "Abbey Road (Remastered)", false},
      {"Blue 🎵 Days", "blue days", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlbumMenu::readsAlike(c.a, c.b), c.alike)
        << c.a.value_or("(absent)") << " | " << c.b.value_or("(absent)");
  }
}

}  // namespace
}  // namespace orv
