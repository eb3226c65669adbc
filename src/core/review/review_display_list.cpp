/*
 * Wraps each display in a shared, read-only row, and copies or compares lists through iterators
 * that yield the displays themselves.
 */
#include "review/review_display_list.h"

#include <algorithm>

namespace orv {

ReviewDisplayList ReviewDisplayList::of(std::vector<ReviewDisplay> displays) {
  std::vector<Row> rows;
  rows.reserve(displays.size());
  for (ReviewDisplay& display : displays) {
    rows.push_back(std::make_shared<const ReviewDisplay>(std::move(display)));
  }
  return ReviewDisplayList(std::move(rows));
}

std::vector<ReviewDisplay> ReviewDisplayList::copies() const {
  return {begin(), end()};
}

bool operator==(const ReviewDisplayList& a, const ReviewDisplayList& b) {
  // The four-iterator form also compares lengths; elements are compared by content, not by
  // address.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace orv
