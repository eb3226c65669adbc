// Connection waits: retrying a run that waits for the network or the music
// database, the waiting line, reading waiting songs' tags, and resuming
// look-ups that were cut off outside runs.

#include "controller/match_review_controller.h"
#include "model/tag_set.h"

namespace orv {

// Acts only on a real change, so repeated reports of the same state do nothing. Losing the
// connection at most redraws the done line. Getting it back clears the skip count, resumes the
// cut-off look-ups and starts a waiting run at once instead of leaving it to the retry timer.
void MatchReviewController::connectionChanged(bool satisfied) {
  if (closed_ || satisfied == state_.pathSatisfied) return;
  state_.pathSatisfied = satisfied;
  // The done summary is rewritten only while it is still the label on show, so a line set since
  // then by other work is not overwritten.
  if (state_.shownDoneLine && state_.progressLabel == *state_.shownDoneLine) {
    showDoneSummary();
    syncProgressToModel();
  }
  if (!satisfied) return;
  state_.cutOffRetrySkips = 0;
  resumeCutOffLookups();
  // No second run is started over one in progress; the return of the connection is only recorded.
  if (processingTask_) {
    state_.connectionCameBackDuringRun = true;
  } else if (state_.connectionWait) {
    state_.offlineRetrySkips = 0;
    startProcessing();
  }
}

// Drops the earlier timer first, so at most one retry is pending. While the path is down, a firing
// only redraws the line and re-arms, up to offlineSkipLimit times; the next firing starts a run
// anyway, so a wrong path report cannot hold the rows back for ever. With a limit of 3, the fourth
// firing would run.
void MatchReviewController::scheduleConnectionRetry(double seconds) {
  connectionRetryTask_.reset();
  if (closed_ || !ports_.timers) return;
  QPointer<MatchReviewController> self(this);
  connectionRetryTask_ = ports_.timers->after(seconds, [self] {
    if (!self || self->closed_) return;
    // The timer has fired; its handle is dropped after this pass.
    auto fired = std::move(self->connectionRetryTask_);
    // The wait may have ended, or a run begun, between arming the timer and its firing.
    if (!self->state_.connectionWait || self->processingTask_) return;
    if (self->countItems(Status::pending) == 0) {
      self->endConnectionWait();
    } else if (self->state_.pathSatisfied) {
      self->state_.offlineRetrySkips = 0;
      self->startProcessing();
    } else if (self->state_.offlineRetrySkips < offlineSkipLimit) {
      self->state_.offlineRetrySkips += 1;
      self->showWaitingLine();
      self->scheduleConnectionRetry(retryDelay);
    } else {
      self->state_.offlineRetrySkips = 0;
      self->startProcessing();
    }
  });
}

// The wait, its timer and its line are cleared before finishProcessing, which therefore finds no
// wait in state_.
void MatchReviewController::endConnectionWait() {
  state_.connectionWait.reset();
  connectionRetryTask_.reset();
  state_.shownWaitingLine.reset();
  finishProcessing();
}

void MatchReviewController::showWaitingLine() {
  // Syncing and scanning have the progress label to themselves, so the waiting line stays back
  // while they go on.
  if (!state_.connectionWait || state_.isSyncing || scanTask_ || state_.isPreparingScan) return;
  state_.progressLabel = ConnectionWait::statusLine(
      *state_.connectionWait, static_cast<std::int64_t>(countItems(Status::pending)));
  // This copy lets recountWaitingLine tell whether the label still shows the waiting line.
  state_.shownWaitingLine = state_.progressLabel;
  syncProgressToModel();
}

void MatchReviewController::recountWaitingLine() {
  if (!state_.connectionWait || processingTask_) return;
  const auto pending = static_cast<std::int64_t>(countItems(Status::pending));
  if (pending == 0) {
    endConnectionWait();
    return;
  }
  if (!state_.shownWaitingLine || state_.progressLabel != *state_.shownWaitingLine) return;
  std::string line = ConnectionWait::statusLine(*state_.connectionWait, pending);
  if (line != *state_.shownWaitingLine) {
    state_.progressLabel = line;
    state_.shownWaitingLine = line;
  }
}

// One reading goes on at a time. The URLs are copied up front, so the worker never touches items_.
void MatchReviewController::readWaitingTags() {
  if (closed_ || waitingTagsTask_) return;
  std::vector<std::string> urls;
  for (const auto& item : items_) {
    // Rows whose tags are already filled are passed over, so a later call reads only what is still
    // empty.
    if (item->status == Status::pending && item->waitingFor && item->current == TagSet::empty) {
      urls.push_back(item->url);
    }
  }
  if (urls.empty()) return;
  QPointer<MatchReviewController> self(this);
  const int runID = state_.processingRunID;
  // The task does not exist yet when its closure is built, so the closure gets this holder, filled
  // right after the start. It is weak so that the task does not keep itself alive.
  auto own = std::make_shared<std::weak_ptr<WorkerTask>>();
  // Tags are read one file at a time on the worker; each result is applied
  // on the interface thread while its row still waits, and the list is
  // refreshed after every 50 rows and once at the end.
  waitingTagsTask_ = WorkerTask::start(
      [engine = tagEngine_, urls = std::move(urls), self, own, runID](std::stop_token stop) {
        // Results count only while the controller is open, this task is still the current one and
        // no other run has begun; late ones are dropped.
        auto live = [self, own, runID]() -> MatchReviewController* {
          auto task = own->lock();
          if (!self || self->closed_ || !task || self->waitingTagsTask_ != task ||
              self->state_.processingRunID != runID) {
            return nullptr;
          }
          return self.data();
        };
        // Shared by the posted closures and changed only on the interface thread, so it needs no
        // lock. With 120 applied rows the list refreshes at 50, at 100 and at the end.
        auto counter = std::make_shared<int>(0);
        for (const auto& url : urls) {
          if (stop.stop_requested()) return;
          std::optional<TagSet> tags;
          try {
            tags = engine->read(url);
          } catch (...) {
            // A failed read leaves the row's tags empty; the next run reports it.
          }
          if (!tags) continue;
          postToInterface([live, url, tags = std::move(*tags), counter] {
            auto* controller = live();
            if (!controller) return;
            // The row is looked up again because it may have gone or changed status while its file
            // was read.
            auto* item = controller->itemFor(url);
            if (!item || item->status != Status::pending || !item->waitingFor) return;
            item->current = tags;
            if (++*counter >= 50) {
              *counter = 0;
              controller->refresh();
            }
          });
        }
        postToInterface([live] {
          auto* controller = live();
          if (!controller) return;
          controller->retire(std::exchange(controller->waitingTagsTask_, nullptr));
          controller->refresh();
        });
      });
  *own = waitingTagsTask_;
}

// Cut-off look-ups share one timer: calls made while it is armed return at once.
void MatchReviewController::noteLookupsCutOff() {
  if (closed_ || cutOffRetryTask_ || !ports_.timers) return;
  QPointer<MatchReviewController> self(this);
  cutOffRetryTask_ = ports_.timers->after(retryDelay, [self] {
    if (!self || self->closed_) return;
    // The handle has to leave cutOffRetryTask_ before the re-arming call below, whose guard would
    // otherwise see a timer and return.
    auto fired = std::move(self->cutOffRetryTask_);
    if (self->state_.pathSatisfied || self->state_.cutOffRetrySkips >= offlineSkipLimit) {
      self->state_.cutOffRetrySkips = 0;
      self->resumeCutOffLookups();
    } else {
      self->state_.cutOffRetrySkips += 1;
      self->noteLookupsCutOff();
    }
  });
}

void MatchReviewController::waitForConnection(std::function<void()> resume) {
  if (closed_) return;
  pickWaiters_.push_back(std::move(resume));
  noteLookupsCutOff();
}

void MatchReviewController::resumeCutOffLookups() {
  ConnectionWait::logCutOff("resume: " + std::to_string(pickWaiters_.size()) + " picks, " +
                            std::to_string(state_.albumNamesCutOff.size()) +
                            " album names, cover pass " +
                            (state_.coverPassWaits ? "true" : "false") + ", album pass " +
                            (state_.albumPassWaits ? "true" : "false"));
  cutOffRetryTask_.reset();
  // The list is emptied before the calls, because a waiter that is cut off again can add itself
  // through waitForConnection while this loop is walking.
  auto waiters = std::move(pickWaiters_);
  pickWaiters_.clear();
  for (auto& waiter : waiters) waiter();
  auto names = std::move(state_.albumNamesCutOff);
  state_.albumNamesCutOff.clear();
  if (hooks_.regroup) {
    for (const auto& name : names) hooks_.regroup(name);
  }
  // Picks and album names resume in any case, but the two passes keep their flags while a run is
  // going or waiting.
  if (processingTask_ || state_.connectionWait) return;
  if (state_.coverPassWaits) {
    // Cleared before the pass starts, so that a flag set again by the pass itself is not lost.
    clearPassFlag(PassFlag::coverPassWaits);
    if (hooks_.startArtworkBackfill) hooks_.startArtworkBackfill();
  }
  if (state_.albumPassWaits) {
    clearPassFlag(PassFlag::albumPassWaits);
    if (hooks_.startAlbumRecoveryBackfill) hooks_.startAlbumRecoveryBackfill();
  }
}

}  // namespace orv
