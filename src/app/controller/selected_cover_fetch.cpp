/*
 * Fetches a selected row's cover on a worker and lands the result on the interface thread. The
 * row's artworkFetchStarted flag is the guard: set before any work, it turns away repeated
 * requests, and it is cleared again when a cut-off search may be retried. The worker carries only
 * the row's id and copied inputs, so the row is looked up afresh when the result arrives.
 */
#include "controller/selected_cover_fetch.h"

#include <QPointer>

#include "controller/cover_landing.h"
#include "controller/row_cover_fetch.h"
#include "support/task_context.h"

namespace orv {

SelectedCoverFetch::SelectedCoverFetch(MatchReviewController& controller)
    : controller_(controller) {
  controller.commands().fetchDefaultArtworkIfNeeded = [this](int id) {
    fetchDefaultArtworkIfNeeded(id);
  };
}

SelectedCoverFetch::~SelectedCoverFetch() {
  // The installed closure holds this object's address, so it must go before the object does.
  controller_.commands().fetchDefaultArtworkIfNeeded = nullptr;
  // Dropping the handles stops the fetches and waits for them.
}

void SelectedCoverFetch::fetchDefaultArtworkIfNeeded(int id) {
  ReviewItem* item = controller_.item(id);
  if (!item || controller_.isClosed()) return;
  if (item->status != ReviewItem::Status::ready || item->pickedIndex || item->artwork ||
      item->artworkFetchStarted || item->options.empty()) {
    return;
  }
  item->artworkFetchStarted = true;
  // No cover service may be asked: the search ends at once, asking no one.
  if (!controller_.pipeline().asksForCovers()) {
    CoverLanding::endUnaskedCoverSearch(controller_, *item);
    return;
  }
  // Without this, finished handles would pile up until destruction.
  std::erase_if(tasks_, [](const auto& task) { return task->isFinished(); });

  // Becomes null when the controller is destroyed, which the posted closure tests before using it.
  QPointer<MatchReviewController> self(&controller_);
  auto inputs = RowCoverFetch::inputs(*item, item->options.front().candidate);
  tasks_.push_back(WorkerTask::start([self, id, pipeline = controller_.pipeline(),
                                      inputs = std::move(inputs)](std::stop_token stop) {
    CancellationScope cancellation(stop);
    auto [art, reach] = RowCoverFetch::fetch(pipeline, inputs);
    if (stop.stop_requested()) return;
    postToInterface([self, id, art = std::move(art), reach = reach] {
      if (!self || self->isClosed()) return;
      ReviewItem* row = self->item(id);
      if (!row) return;
      // A failed transfer counts as cut off even when a cover was found; a cover service that gave
      // no answer counts only when none was.
      const bool cutOff = reach.failed || (reach.coverNoAnswer && !art);
      if (!cutOff) {
        CoverLanding::endCoverSearch(*self, *row, art, false);
        return;
      }
      if (CoverLanding::countCutOff(*self, *row) >= 3) {
        CoverLanding::endCoverSearch(*self, *row, art, true);
        return;
      }
      row->artworkFetchStarted = false;
      CoverLanding::setPassFlag(*self, MatchReviewController::PassFlag::coverPassWaits, true);
      self->noteLookupsCutOff();
    });
  }));
}

}  // namespace orv
