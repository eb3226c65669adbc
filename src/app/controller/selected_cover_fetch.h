#pragma once

#include <memory>
#include <vector>

#include "controller/match_review_controller.h"

namespace orv {

// The cover of a selected row, fetched at once instead of when the
// background pass reaches the row: for a ready row without a pick, a cover or
// a started search that has at least one option, with its first option's
// candidate. A cut-off search is counted (while the network path is
// satisfied); below the third count the row is handed to the cover pass and
// the cut-off timer, at the third it ends as a search that got no answer.
// When no cover service may be asked, the search ends at once, asking no one.
//
// Installs `commands().fetchDefaultArtworkIfNeeded`. Fetches are not
// cancelled by runs, Clear or the pass; their results land only on rows that
// are still listed without a pick and without a cover. They end when this
// group ends.
class SelectedCoverFetch {
 public:
  explicit SelectedCoverFetch(MatchReviewController& controller);
  ~SelectedCoverFetch();
  SelectedCoverFetch(const SelectedCoverFetch&) = delete;
  SelectedCoverFetch& operator=(const SelectedCoverFetch&) = delete;

  void fetchDefaultArtworkIfNeeded(int id);

 private:
  MatchReviewController& controller_;
  std::vector<std::shared_ptr<WorkerTask>> tasks_;
};

}  // namespace orv
