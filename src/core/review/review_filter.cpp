/*
 * Answers every tab question from the case number: it indexes the one table of raw names and
 * captions, so the table must keep the enum's order, and it selects the membership rule a row
 * record is tested against.
 */
#include "review/review_filter.h"

namespace orv {
namespace {

struct FilterText {
  std::string_view raw;
  std::string_view label;
};

constexpr std::array<FilterText, 4> kFilters{{
    {"all", "All"},
    {"toReview", "To review"},
    {"confident", "Confident"},
    {"failed", "Failed"},
}};

}  // namespace

const std::array<ReviewFilter, 4>& ReviewFilter::allCases() {
  static constexpr std::array<ReviewFilter, 4> kAll{all, toReview, confident, failed};
  return kAll;
}

std::string_view ReviewFilter::rawValue() const {
  return kFilters[case_].raw;
}

std::optional<ReviewFilter> ReviewFilter::fromRawValue(std::string_view raw) {
  for (ReviewFilter filter : allCases()) {
    if (filter.rawValue() == raw) return filter;
  }
  return std::nullopt;
}

std::string_view ReviewFilter::label() const {
  return kFilters[case_].label;
}

bool ReviewFilter::includes(const ReviewDisplay& row) const {
  switch (case_) {
    case all:
      return true;
    case toReview:
      // Rows set aside are excluded here because the failed case claims them, which keeps the two
      // tabs disjoint.
      return row.needsReview && !row.isSetAside();
    case confident:
      return row.state == ReviewMatchState::confident && !row.isAlreadyTagged;
    case failed:
      return row.isSetAside();
  }
  return false;
}

}  // namespace orv
