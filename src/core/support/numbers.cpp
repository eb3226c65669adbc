/*
 * Converts numbers to and from plain text with to_chars and from_chars, which ignore the locale;
 * only formatForDisplay() goes through ICU. The parsers answer nothing unless the whole text is
 * used up, so "12a" is refused rather than read as 12.
 */
#include "support/numbers.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <system_error>

namespace orv::numbers {

std::string format(std::int64_t value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string format(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string formatFixed(double value, int decimals) {
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // The largest doubles have 309 digits before the point, so a high `decimals` can overrun the
  // buffer; the shortest form is given instead.
  if (r.ec != std::errc()) return format(value);
  return std::string(buf, r.ptr);
}

std::optional<std::int64_t> parseInt(std::string_view text, bool allowSign) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (allowSign && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches a lone sign, a second one as in "+-5", and any sign when `allowSign` is false.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  std::uint64_t magnitude = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  if (negative) {
    // The negative range reaches one further: 9223372036854775808 passes here, and the unsigned
    // subtraction wraps it to the bits of INT64_MIN.
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::optional<double> parseDouble(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars takes a leading "-" but not "+", so the plus is dropped first.
  if (text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  // from_chars also reads "inf" and "nan", which are not accepted as numbers here.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string formatForDisplay(std::int64_t value, std::string_view localeName) {
  const icu::Locale locale =
      localeName.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(localeName).c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(locale, status));
  if (U_FAILURE(status) || !formatter) return format(value);
  icu::UnicodeString out;
  formatter->format(static_cast<int64_t>(value), out);
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

}  // namespace orv::numbers
