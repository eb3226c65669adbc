#include "controller/album_check_pass.h"

#include <algorithm>

#include "controller/review_row_labels.h"
#include "pipeline/connection_wait.h"
#include "support/task_context.h"

namespace orv {

namespace {

// The controller's albumPassWaits/albumPassActive rule for setting a flag:
// a change rewrites a Done line still shown and syncs the status.
void raise(MatchReviewController& c, bool& flag) {
  if (flag) return;
  flag = true;
  auto& state = c.state();
  if (state.shownDoneLine && *state.shownDoneLine == state.progressLabel) c.showDoneSummary();
  c.syncProgressToModel();
}

}  // namespace

AlbumCheckPass::AlbumCheckPass(MatchReviewController& controller) : controller_(&controller) {}

AlbumCheckPass::~AlbumCheckPass() {
  *alive_ = false;
  MatchReviewController* c = controller_;
  if (c && run_ && c->state().albumRecoveryTask.get() == run_->task && run_->task) {
    c->state().albumRecoveryTask->cancel();
  }
  for (auto& task : winding_) task->cancel();
}

ReviewItem* AlbumCheckPass::nextTarget(const std::vector<std::shared_ptr<ReviewItem>>& items) {
  for (const auto& item : items) {
    if (item->status != ReviewItem::Status::ready || item->albumRecoveryStarted ||
        item->options.empty()) {
      continue;
    }
    if (AlbumCheck::needsCheck(item->options, item->current)) return item.get();
  }
  return nullptr;
}

void AlbumCheckPass::start() {
  MatchReviewController* c = controller_;
  if (!c || c->isClosed()) return;
  if (auto old = c->state().albumRecoveryTask) {
    old->cancel();
    keepUntilFinished(std::move(old));
    c->state().albumRecoveryTask.reset();
  }
  if (nextTarget(c->items())) {
    raise(*c, c->state().albumPassActive);
  } else {
    c->clearPassFlag(MatchReviewController::PassFlag::albumPassActive);
  }
  run_ = std::make_shared<Run>();
  next(run_);
}

bool AlbumCheckPass::cancelled(const Run& run) const {
  MatchReviewController* c = controller_;
  if (!c || c->isClosed() || run_.get() != &run) return true;
  if (!run.task) return false;
  const auto& current = c->state().albumRecoveryTask;
  return current.get() != run.task || current->isCancelled();
}

void AlbumCheckPass::next(const std::shared_ptr<Run>& run) {
  MatchReviewController* c = controller_;
  while (!cancelled(*run)) {
    ReviewItem* target = nextTarget(c->items());
    if (!target) break;
    target->albumRecoveryStarted = true;
    c->markChanged(target->id);
    const auto question = AlbumCheck::question(target->options, target->current);
    if (!question) continue;  // settled without a check

    const int id = target->id;
    auto browser = c->pipeline().parts().albumBrowser;
    QPointer<MatchReviewController> self = controller_;
    std::weak_ptr<bool> alive = alive_;
    auto task = WorkerTask::start([=, this](std::stop_token stop) {
      AlbumCheck::Answer answer;
      {
        CancellationScope scope(stop);
        answer = AlbumCheck::lookUp(*question, browser.get());
      }
      postToInterface([=, this] {
        if (!self || alive.expired()) return;
        landed(run, id, *question, answer);
      });
    });
    run->task = task.get();
    c->state().albumRecoveryTask = task;
    c->keepAwake(task);
    return;
  }
  finish(run);
}

void AlbumCheckPass::landed(const std::shared_ptr<Run>& run, int id,
                            const AlbumCheck::Question& question,
                            const AlbumCheck::Answer& answer) {
  MatchReviewController* c = controller_;
  if (cancelled(*run)) {
    resetStarted(id);
    finish(run);
    return;
  }
  if (!answer.failure) {
    if (run->held && answer.answered) {
      const Held held = *std::exchange(run->held, std::nullopt);
      endCheck(held.id, held.albums, held.title, held.artist);
    }
    endCheck(id, answer.albums, question.title, question.artist);
  } else if (run->held) {
    resetStarted(run->held->id);
    resetStarted(id);
    run->held.reset();
    setWaits();
    ConnectionWait::logCutOff(waitsLine);
    c->noteLookupsCutOff();
    // Stopped without the end step; the pass has returned all the same.
    c->clearPassFlag(MatchReviewController::PassFlag::albumPassActive);
    run_.reset();
    return;
  } else {
    run->held = Held{id, answer.albums, question.title, question.artist};
  }
  next(run);
}

void AlbumCheckPass::finish(const std::shared_ptr<Run>& run) {
  MatchReviewController* c = controller_;
  const bool wasCancelled = cancelled(*run);
  if (run->held && c) {
    const Held held = *std::exchange(run->held, std::nullopt);
    ReviewItem* item = c->item(held.id);
    if (!wasCancelled && item) {
      if (c->state().pathSatisfied) item->albumCheckCutOffs += 1;
    }
    if (!wasCancelled && item && item->albumCheckCutOffs > 2) {
      endCheck(held.id, held.albums, held.title, held.artist);
    } else {
      resetStarted(held.id);
      if (!wasCancelled) {
        setWaits();
        c->noteLookupsCutOff();
      }
    }
  }
  if (!wasCancelled && c) {
    c->clearPassFlag(MatchReviewController::PassFlag::albumPassActive);
  }
  if (run_ == run) run_.reset();
}

void AlbumCheckPass::endCheck(int id, const std::vector<AlbumRef>& found, const std::string& title,
                              const std::string& artist) {
  MatchReviewController* c = controller_;
  ReviewItem* item = c ? c->item(id) : nullptr;
  if (!item || found.empty()) return;
  auto merged = AlbumCheck::withFoundAlbums(item->options, found, title, artist,
                                            ReviewRowLabels::menuAlbum(*item, 0));
  if (!merged) return;
  item->options = std::move(*merged);
  c->scheduleModelPush();
}

void AlbumCheckPass::resetStarted(int id) {
  if (MatchReviewController* c = controller_) {
    if (ReviewItem* item = c->item(id)) item->albumRecoveryStarted = false;
  }
}

void AlbumCheckPass::setWaits() {
  if (MatchReviewController* c = controller_) raise(*c, c->state().albumPassWaits);
}

void AlbumCheckPass::keepUntilFinished(std::shared_ptr<WorkerTask> task) {
  std::erase_if(winding_, [](const auto& t) { return t->isFinished(); });
  if (!task->isFinished()) winding_.push_back(std::move(task));
}

}  // namespace orv
