/*
 * Checks the regular expression wrapper on UTF-8 text: matching, groups, options, replacement and
 * escaping. Patterns are compiled in the constructor, so a bad one fails there and not at the
 * first match.
 */
#include "support/regex.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(Regex, ReportsUtf8ByteOffsetsAndGroups) {
  Regex re("(\\d{4})-(\\d{2})");
  auto m = re.firstMatch("\u00E9t\u00E9 1999-05");
  ASSERT_TRUE(m);
  // Counted in characters the position would be 4, which would cut the string in the wrong place.
  EXPECT_EQ(m->position(), 6u);  // two 2-byte letters, one 1-byte letter and a blank
  EXPECT_EQ(m->text(), "1999-05");
  EXPECT_EQ((*m)[1].text, "1999");
  EXPECT_EQ((*m)[2].text, "05");
}

TEST(Regex, OptionsAndUnmatchedGroups) {
  Regex feat("\\s+(?:feat\\.?|ft\\.|featuring)\\s+\\S.*$", {.caseInsensitive = true});
  EXPECT_TRUE(feat.search("Song FEAT. Someone"));
  // The leading \s+ takes the blank before the word too, so no trailing blank is left after
  // "Song".
  EXPECT_EQ(feat.replaceAll("Song Featuring Someone", ""), "Song");
  Regex optional("a(b)?c");
  auto m = optional.firstMatch("ac");
  ASSERT_TRUE(m);
  // A group that took no part is told apart by its flag, not by empty text.
  EXPECT_FALSE((*m)[1].matched);
  EXPECT_TRUE(Regex("\\p{L}+").fullMatch("\u00C9t\u00E9"));
  EXPECT_FALSE(Regex("\\p{L}+").fullMatch("\u00C9t\u00E9!"));
}

TEST(Regex, ReplacesWithTemplatesAndFunctions) {
  Regex ws("\\s+");
  EXPECT_EQ(ws.replaceAll("a  b\t\nc", " "), "a b c");
  Regex digits("\\d+");
  EXPECT_EQ(digits.replaceAll("a1b22", [](const Regex::Match& m) { return "<" + m.text() + ">"; }),
            "a<1>b<22>");
  EXPECT_EQ(Regex("(\\w+)@(\\w+)").replaceAll("x@y", "$2@$1"), "y@x");
  EXPECT_EQ(digits.allMatches("1 22 333").size(), 3u);
  EXPECT_TRUE(Regex(Regex::escape("a+b (c)")).fullMatch("a+b (c)"));
}

TEST(Regex, RejectsPatternsThatDoNotCompile) {
  EXPECT_THROW(Regex("(unclosed"), std::invalid_argument);
}

}  // namespace
}  // namespace orv
