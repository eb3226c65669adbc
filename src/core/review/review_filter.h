#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "review/review_display.h"

namespace orv {

// The review list's tabs, in the order of the tab strip. Each is a filter
// with a fixed membership rule over the row records.
class ReviewFilter {
 public:
  enum Case : std::uint8_t { all, toReview, confident, failed };

  constexpr ReviewFilter(Case c) : case_(c) {}  // NOLINT: a filter is its case
  constexpr Case value() const { return case_; }

  static const std::array<ReviewFilter, 4>& allCases();
  std::string_view rawValue() const;
  // Only the four raw values, compared exactly.
  static std::optional<ReviewFilter> fromRawValue(std::string_view raw);
  // The tab's caption: "All", "To review", "Confident", "Failed".
  std::string_view label() const;
  // A row may belong to no tab but All, and never to both To review and
  // Failed.
  bool includes(const ReviewDisplay& row) const;

  friend constexpr bool operator==(ReviewFilter, ReviewFilter) = default;

 private:
  Case case_;
};

}  // namespace orv
