#pragma once

// Plain-ASCII shortcuts for the text rules of the MusicBrainz answers: the
// answers are mostly ASCII, and these give the same results as the general
// Unicode rules for ASCII texts while skipping the Unicode machinery.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/tag_set.h"
#include "support/text.h"

namespace orv::AsciiText {

inline bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

inline char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whole texts compared without regard to letter case.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
  }
  const text::FoldOptions caseOnly{.caseInsensitive = true};
  return text::fold(a, caseOnly) == text::fold(b, caseOnly);
}

inline std::string lowercased(std::string_view s) {
  if (!isAscii(s)) return text::lowercased(s);
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// TagNormalization::year for release dates.
inline std::optional<std::int64_t> year(const std::optional<std::string>& date) {
  if (!date) return std::nullopt;
  if (!isAscii(*date)) return TagNormalization::year(date);
  std::int64_t value = 0;
  int digits = 0;
  for (char c : *date) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (++digits == 4) break;
    } else if (digits > 0) {
      break;
    }
  }
  if (digits != 4 || value < 1000 || value > 2999) return std::nullopt;
  return value;
}

}  // namespace orv::AsciiText
