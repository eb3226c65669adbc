/*
 * Checks how numbers are read and printed, both for storage, where the text must not depend on the
 * process locale, and for display, where the named locale chooses the grouping mark. Text that
 * isn't entirely a number must give an empty optional rather than a partial value.
 */
#include "support/numbers.h"

#include <gtest/gtest.h>

#include <clocale>

namespace orv {
namespace {

TEST(Numbers, ParsesWholeDecimalIntegersOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"1999", 1999},
      {"-5", -5},
      {"+7", 7},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(numbers::parseInt(c.text), c.value) << c.text;
  // With false as the second argument even "-5", accepted in the table above, is refused.
  EXPECT_EQ(numbers::parseInt("-5", false), std::nullopt);
}

TEST(Numbers, DoublesIgnoreTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The text is copied because a later setlocale call may overwrite the string that the query
  // returned.
  std::string saved = previous ? previous : "C";
  // A locale with a decimal comma, when the machine has one.
  bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(numbers::format(1.5), "1.5");
  // 1234.25 is exact in binary, so this is a true tie and goes to the even digit: 1234.2, not
  // 1234.3.
  EXPECT_EQ(numbers::formatFixed(1234.25, 1), "1234.2");
  EXPECT_EQ(numbers::formatFixed(0.05, 2), "0.05");
  EXPECT_EQ(numbers::parseDouble("2.75"), 2.75);
  EXPECT_EQ(numbers::parseDouble("2,75"), std::nullopt);
  EXPECT_EQ(numbers::parseDouble("1e3"), 1000.0);
  EXPECT_EQ(numbers::parseDouble("nan"), std::nullopt);
  EXPECT_EQ(numbers::parseDouble(""), std::nullopt);
  EXPECT_EQ(numbers::format(std::int64_t{-42}), "-42");
  std::setlocale(LC_NUMERIC, saved.c_str());
  (void)comma;
}

TEST(Numbers, DisplayFormatGroupsDigitsByLocale) {
  EXPECT_EQ(numbers::formatForDisplay(1234, "en_US"), "1,234");
  EXPECT_EQ(numbers::formatForDisplay(1234567, "en_US"), "1,234,567");
  EXPECT_EQ(numbers::formatForDisplay(999, "en_US"), "999");
  EXPECT_EQ(numbers::formatForDisplay(0, "en_US"), "0");
  EXPECT_EQ(numbers::formatForDisplay(1234, "de_DE"), "1.234");
}

}  // namespace
}  // namespace orv
