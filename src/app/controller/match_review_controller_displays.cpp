// The rows the list shows, one per item.

#include "controller/match_review_controller.h"
#include "controller/review_displays.h"

namespace orv {

std::vector<ReviewDisplay> MatchReviewController::makeDisplays() const {
  std::vector<ReviewItem*> rows;
  rows.reserve(items_.size());
  for (const auto& item : items_) rows.push_back(item.get());
  ReviewListFacts facts;
  facts.journalOpen = journal_ != nullptr;
  facts.bulkApplying = state_.bulkApplying;
  if (hooks_.consolidationChangesByKey) {
    facts.consolidationChanges = hooks_.consolidationChangesByKey();
  }
  return ReviewDisplays::makeReviewDisplays(rows, facts, albumCovers_);
}

}  // namespace orv
