// The rows the list shows, one per item.

#include <QtGlobal>

#include "controller/match_review_controller.h"
#include "controller/review_displays.h"

namespace orv {

ReviewDisplayList MatchReviewController::makeDisplays() const {
  std::vector<ReviewItem*> rows;
  rows.reserve(items_.size());
  for (const auto& item : items_) rows.push_back(item.get());
  ReviewListFacts facts;
  facts.journalOpen = journal() != nullptr;
  facts.bulkApplying = state_.bulkApplying;
  facts.consolidationWouldChange = hooks_.consolidationWouldChange;
  ReviewDisplayList built = displayCache_.build(rows, facts, albumCovers_);
#ifndef NDEBUG
  // Every change to an item must have marked its row: a row kept from the
  // last push must equal the row built afresh.
  const std::vector<ReviewDisplay> full =
      ReviewDisplays::makeReviewDisplays(rows, facts, albumCovers_);
  for (std::size_t i = 0; i < full.size(); ++i) {
    if (!(built[i] == full[i])) {
      qFatal("The row of item %d changed without being marked.", static_cast<int>(full[i].id));
    }
  }
#endif
  return built;
}

}  // namespace orv
