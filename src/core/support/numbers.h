#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Locale-independent number formatting and parsing (never printf, strtod or
// streams: the application's locale may use another decimal separator).
namespace orv::numbers {

std::string format(std::int64_t value);
// Shortest text that reads back as the same double.
std::string format(double value);
// Fixed notation with `decimals` digits after the point.
std::string formatFixed(double value, int decimals);

// The whole text must be a decimal integer; an optional leading "+" or "-" is
// accepted when `allowSign` is true. No white space is skipped.
std::optional<std::int64_t> parseInt(std::string_view text, bool allowSign = true);
// The whole text must be a decimal number (optional sign, digits, optional
// fraction and exponent).
std::optional<double> parseDouble(std::string_view text);

// For display only, never parsed back: the locale's default integer format,
// with digit grouping (1234 reads "1,234" in English). An empty locale name
// means the user's locale. Plain digits when the locale has no formatter.
std::string formatForDisplay(std::int64_t value, std::string_view localeName = {});

}  // namespace orv::numbers
