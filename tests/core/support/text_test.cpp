#include "support/text.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(Text, TrimsTheUnicodeWhiteSpaceAndLineBreakClass) {
  EXPECT_EQ(text::trim(" \t\n\u00A0\u2003Song\u3000\r\n\u0085"), "Song");
  EXPECT_EQ(text::trim("  a b  "), "a b");
  EXPECT_EQ(text::trim(" \n\t "), "");
  EXPECT_EQ(text::trimmedNonEmpty(std::string(" \n ")), std::nullopt);
  EXPECT_EQ(text::trimmedNonEmpty(std::nullopt), std::nullopt);
  // Blanks are the space separators and the tab; line breaks stay.
  EXPECT_EQ(text::trimBlanks(" \t\u00A0\u3000Song \u2003"), "Song");
  EXPECT_EQ(text::trimBlanks("\nSong\r\n "), "\nSong\r\n");
  // Pieces between runs of white space and line breaks.
  EXPECT_EQ(text::whitespaceSeparated(" a\t\u00A0b\r\n\u3000c "),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(text::whitespaceSeparated(" \n ").empty());
}

TEST(Text, CountsUserPerceivedCharacters) {
  struct Case {
    const char* text;
    std::size_t count;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"e\u0301", 1},                                     // decomposed accent
      {"\u00E9", 1},                                      // composed accent
      {"a\u0301\u0316\u0330", 1},                         // several combining marks
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // family emoji sequence
      {"\U0001F1EB\U0001F1F7", 1},                        // flag (regional indicators)
      {"\U0001F44D\U0001F3FD", 1},                        // emoji with skin tone
      {"\r\n", 1},
      {"a\r\nb\r", 4},  // CR LF is one character, a lone CR another
      {"\n\r", 2},
      {"\u0928\u093F", 1},  // Devanagari with vowel sign
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::characterCount(c.text), c.count) << c.text;
    EXPECT_EQ(text::characters(c.text).size(), c.count) << c.text;
  }
}

TEST(Text, CanonicalEquivalenceComparesComposedAndDecomposedForms) {
  EXPECT_TRUE(text::canonicallyEqual("Beyonc\u00E9", "Beyonce\u0301"));
  EXPECT_FALSE(text::canonicallyEqual("Beyonce", "Beyonc\u00E9"));
  EXPECT_FALSE(text::canonicallyEqual("song", "Song"));
  // Compatibility forms are not canonically equivalent.
  EXPECT_FALSE(text::canonicallyEqual("\uFB01", "fi"));
}

TEST(Text, FoldsCaseDiacriticsAndWidthWithoutLocale) {
  EXPECT_EQ(text::foldAll("Beyonc\u00E9"), "beyonce");
  EXPECT_EQ(text::foldAll("Stra\u00DFe"), "strasse");
  EXPECT_EQ(text::foldAll("\uFF21\uFF22\uFF23\uFF11"), "abc1");  // fullwidth
  EXPECT_EQ(text::foldAll("\uFF76"), "\u30AB");                  // halfwidth katakana
  EXPECT_EQ(text::foldAll("I"), "i");                            // no Turkish dotless i
  EXPECT_EQ(text::fold("\u00C9", {.diacriticInsensitive = true}), "E");
  EXPECT_EQ(text::fold("\u00C9", {.caseInsensitive = true}), "\u00E9");
}

TEST(Text, RootLocaleCaseMapping) {
  EXPECT_EQ(text::uppercased("stra\u00DFe"), "STRASSE");
  EXPECT_EQ(text::lowercased("\u0130"), "i\u0307");
  EXPECT_EQ(text::uppercased("i"), "I");
}

TEST(Text, NumericPropertyCoversEveryNumberCharacter) {
  EXPECT_TRUE(text::hasNumericProperty(U'7'));
  EXPECT_TRUE(text::hasNumericProperty(U'\u0663'));  // Arabic-Indic three
  EXPECT_TRUE(text::hasNumericProperty(U'\u00BD'));  // vulgar fraction one half
  EXPECT_TRUE(text::hasNumericProperty(U'\u2167'));  // Roman numeral eight
  EXPECT_FALSE(text::hasNumericProperty(U'a'));
  EXPECT_FALSE(text::hasNumericProperty(U'-'));
}

TEST(Text, InvalidUtf8IsReadWithReplacementCharacters) {
  EXPECT_EQ(text::toUtf32("a\xFF"
                          "b"),
            std::u32string(U"a\uFFFDb"));
  EXPECT_EQ(text::trim(" \xC3 "), "\xC3");
}

}  // namespace
}  // namespace orv
