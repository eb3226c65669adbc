#include "shell/review_controller_link.h"

#include "shell/main_window.h"
#include "views/review_host.h"

namespace orv {

ReviewControllerLink::ReviewControllerLink(MainWindow& window,
                                           MatchReviewController::Dependencies dependencies,
                                           MatchReviewController::Ports ports)
    : controller_(
          std::make_unique<MatchReviewController>(std::move(dependencies), std::move(ports))) {
  host_ = new ReviewHost(controller_->model());
  controller_->wire(host_->actions());
  window.setCentralWidget(host_);
  host_->setFocus();
  QObject::connect(&window, &MainWindow::closing, controller_.get(),
                   [c = controller_.get()] { c->close(); });
}

ReviewControllerLink::~ReviewControllerLink() {
  if (!controller_->isClosed()) controller_->close();
}

void ReviewControllerLink::enqueue(const std::vector<std::string>& paths) {
  controller_->enqueue(paths);
}

bool ReviewControllerLink::canUndo() const {
  return controller_->journal() != nullptr && !controller_->state().appliedOpIDs.empty();
}

void ReviewControllerLink::undoLast() {
  if (controller_->commands().undoLast) controller_->commands().undoLast();
}

SupportContact::Diagnostics ReviewControllerLink::listDiagnostics() const {
  SupportContact::Diagnostics d;
  d.songsInList = static_cast<long>(controller_->items().size());
  for (const ReviewDisplay& row : controller_->makeDisplays()) {
    const bool failed =
        row.state == ReviewMatchState::failed || row.state == ReviewMatchState::possiblyNonMusic;
    if (row.needsReview && !failed) ++d.toReview;
    if (row.state == ReviewMatchState::confident && !row.isAlreadyTagged) ++d.confident;
    if (failed) ++d.failed;
    if (row.isAlreadyTagged && !row.isApplied) ++d.alreadyTagged;
  }
  d.applied = static_cast<long>(controller_->countItems(MatchReviewController::Status::applied));
  d.undoAvailable = controller_->journal() != nullptr;
  d.problems = controller_->state().sessionProblems;
  for (const auto& item : controller_->items()) {
    if (item->writeError)
      d.problems.push_back(*item->writeError);
    else if (item->status == MatchReviewController::Status::error && item->detail)
      d.problems.push_back(*item->detail);
  }
  return d;
}

}  // namespace orv
