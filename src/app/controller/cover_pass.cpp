#include "controller/cover_pass.h"

#include <QPointer>

#include "controller/cover_landing.h"
#include "controller/interface_call.h"
#include "controller/row_cover_fetch.h"
#include "pipeline/connection_wait.h"
#include "support/task_context.h"

namespace orv {

using PassFlag = MatchReviewController::PassFlag;
using Status = ReviewItem::Status;

// The state of one pass, touched on the interface thread only.
struct CoverPass::Run {
  struct Held {
    int id = 0;
    std::optional<Artwork> art;
  };
  std::set<int> skip;                   // rows not taken again during this pass
  std::optional<int> fetching;          // the row whose cover is being fetched
  std::optional<Held> held;             // a row whose look-up failed, until judged
  bool pickWaitsForConnection = false;  // a preselected pick was left parked
  bool abandoned = false;

  // A cancelled pass hands its rows back so that a later pass takes them.
  void abandon(MatchReviewController& controller) {
    if (abandoned) return;
    abandoned = true;
    for (auto id : {fetching, held ? std::optional<int>(held->id) : std::nullopt}) {
      if (!id) continue;
      if (auto* item = controller.item(*id)) item->artworkFetchStarted = false;
    }
    fetching.reset();
    held.reset();
  }
};

namespace {

using Self = QPointer<MatchReviewController>;
using RunPtr = std::shared_ptr<CoverPass::Run>;

bool gone(const Self& self, const std::stop_token& stop) {
  return !self || self->isClosed() || stop.stop_requested();
}

// One fetch the pass is about to make.
struct Claim {
  int id = 0;
  RowCoverFetch::Inputs inputs;
};

// Step onto the interface thread: the first row still to check for a
// preselection, marked as checked; its id when the preselection takes it.
std::optional<int> nextPreselection(MatchReviewController& controller) {
  const auto preselects = controller.hooks().preselects;
  for (const auto& item : controller.items()) {
    if (item->preselectChecked || item->status != Status::ready) continue;
    item->preselectChecked = true;
    controller.markChanged(item->id);
    if (preselects && preselects(*item)) return item->id;
  }
  return std::nullopt;
}

// Waits until the preselected pick of row `id` has its cover, the row leaves
// the list, or the pick parks to wait for the connection. False when the
// pass was cancelled.
bool waitForPreselection(const Self& self, const RunPtr& run, int id,
                         const CoverPass::Collaborators& collaborators, std::stop_token stop) {
  auto done = std::make_shared<bool>(false);
  auto pickStop = std::make_shared<std::stop_source>();
  auto started = callOnInterface<bool>(stop, [self, id, done, pickStop, stop, collaborators] {
    if (gone(self, stop)) return false;
    auto* item = self->item(id);
    if (!item || !collaborators.preselectFirstEntry) return false;
    collaborators.preselectFirstEntry(*item, pickStop->get_token(), [done] { *done = true; });
    return true;
  });
  if (!started) {
    pickStop->request_stop();
    return false;
  }
  if (!*started) return true;
  while (true) {
    auto waiting = callOnInterface<bool>(stop, [self, run, id, done, pickStop, stop] {
      if (gone(self, stop) || *done) return false;
      auto* item = self->item(id);
      if (!item) return false;
      if (item->pickWaitsForConnection) {
        pickStop->request_stop();
        run->pickWaitsForConnection = true;
        return false;
      }
      return true;
    });
    if (!waiting) {
      pickStop->request_stop();
      return false;
    }
    if (!*waiting) return true;
    if (!pauseWorker(stop, CoverPass::pickPollSeconds)) {
      pickStop->request_stop();
      return false;
    }
  }
}

// Ends the search of every row the pass would still take as one that got no
// answer, without a cover: the cover services did not answer pass after
// pass. The rows stay open to a later pass and to the selected row's fetch.
void giveUpCoverServices(MatchReviewController& controller, CoverPass::Run& run) {
  auto& state = controller.state();
  std::set<int> ended;
  while (auto target = CoverPass::nextTarget(controller, ended)) {
    ReviewItem& row = *target->first;
    ended.insert(row.id);
    row.coverAsksAgain = false;
    row.artworkSearchEnded = true;
    row.artworkSearchCutOff = true;
    controller.markChanged(row.id);
  }
  if (controller.hooks().alignAlbumCovers) controller.hooks().alignAlbumCovers();
  controller.scheduleModelPush();
  run.abandoned = true;
  ConnectionWait::logCutOff("cover pass gives up: the cover services do not answer");
  state.coverServicesGivenUp = true;
  CoverLanding::setPassFlag(controller, PassFlag::coverPassWaits, false);
  CoverLanding::rewordDoneLineIfShown(controller);
  controller.syncProgressToModel();
}

// Judges one fetch (interface thread). False when the pass stops for the
// connection.
bool afterFetch(MatchReviewController& controller, CoverPass::Run& run, int id,
                const std::optional<Artwork>& art, const RowCoverFetch::Reach& reach) {
  run.fetching.reset();
  ReviewItem* item = controller.item(id);
  auto& state = controller.state();
  if (!reach.failed) {
    state.coverPassStops = 0;
    if (state.coverServicesGivenUp) {
      state.coverServicesGivenUp = false;
      CoverLanding::rewordDoneLineIfShown(controller);
      controller.syncProgressToModel();
    }
    if (run.held && reach.answered) {
      if (auto* held = controller.item(run.held->id)) {
        if (CoverLanding::endCoverPassSearch(controller, *held, run.held->art, true)) {
          run.skip.insert(run.held->id);
        }
      }
      run.held.reset();
    }
    if (item &&
        CoverLanding::endCoverPassSearch(controller, *item, art, reach.coverNoAnswer && !art)) {
      run.skip.insert(id);
    }
    return true;
  }
  if (run.held) {
    if (item) item->artworkFetchStarted = false;
    if (auto* held = controller.item(run.held->id)) held->artworkFetchStarted = false;
    run.held.reset();
    if (state.pathSatisfied && ++state.coverPassStops >= CoverPass::stopLimit) {
      giveUpCoverServices(controller, run);
      return false;
    }
    run.abandoned = true;  // nothing left to hand back
    CoverLanding::setPassFlag(controller, PassFlag::coverPassWaits, true);
    ConnectionWait::logCutOff("cover pass waits for the connection");
    controller.noteLookupsCutOff();
    return false;
  }
  run.held = CoverPass::Run::Held{id, art};
  return true;
}

// The end of a pass that was not cancelled (interface thread).
void closePass(MatchReviewController& controller, CoverPass::Run& run) {
  if (run.held) {
    if (auto* item = controller.item(run.held->id)) {
      if (CoverLanding::countCutOff(controller, *item) < 3) {
        item->artworkFetchStarted = false;
        run.skip.insert(run.held->id);
      } else {
        CoverLanding::endCoverSearch(controller, *item, run.held->art, true);
      }
    }
    run.held.reset();
  }
  run.abandoned = true;
  if (!run.skip.empty()) {
    CoverLanding::setPassFlag(controller, PassFlag::coverPassWaits, true);
    controller.noteLookupsCutOff();
  }
}

// With no cover service that may be asked, every search the pass would make
// ends at once, having asked no one, without a fetch (interface thread).
void endSearchesNoServiceMayAnswer(MatchReviewController& controller) {
  if (controller.pipeline().asksForCovers()) return;
  while (auto target = CoverPass::nextTarget(controller, {})) {
    target->first->artworkFetchStarted = true;
    CoverLanding::endUnaskedCoverSearch(controller, *target->first);
  }
}

// Whether a preselected pick still fetches its cover (interface thread);
// picks parked until the connection returns are noted, not waited for.
bool preselectedPickFetches(MatchReviewController& controller, CoverPass::Run& run) {
  bool fetching = false;
  for (const auto& item : controller.items()) {
    if (!item->pickIsPreselected || !item->artworkFetchInFlight) continue;
    if (item->pickWaitsForConnection) {
      run.pickWaitsForConnection = true;
    } else {
      fetching = true;
    }
  }
  return fetching;
}

void runCoverPass(const Self& self, const RunPtr& run, const MatchPipeline& pipeline,
                  const CoverPass::Collaborators& collaborators, std::stop_token stop) {
  CancellationScope cancellation(stop);
  while (!stop.stop_requested()) {
    auto preselection =
        callOnInterface<std::optional<int>>(stop, [self, stop]() -> std::optional<int> {
          if (gone(self, stop)) return std::nullopt;
          return nextPreselection(*self);
        });
    if (!preselection) break;
    if (*preselection) {
      if (!waitForPreselection(self, run, **preselection, collaborators, stop)) break;
      continue;
    }
    auto claim =
        callOnInterface<std::optional<Claim>>(stop, [self, run, stop]() -> std::optional<Claim> {
          if (gone(self, stop)) return std::nullopt;
          auto target = CoverPass::nextTarget(*self, run->skip);
          if (!target) return std::nullopt;
          target->first->artworkFetchStarted = true;
          self->markChanged(target->first->id);
          run->fetching = target->first->id;
          return Claim{target->first->id, RowCoverFetch::inputs(*target->first, target->second)};
        });
    if (!claim || !*claim) break;
    auto [art, reach] = RowCoverFetch::fetch(pipeline, (*claim)->inputs);
    auto goOn =
        callOnInterface<bool>(stop, [self, run, stop, id = (*claim)->id, art = art, reach = reach] {
          if (gone(self, stop)) return true;
          return afterFetch(*self, *run, id, art, reach);
        });
    if (goOn && !*goOn) return;  // stopped for the connection: no end steps
  }
  if (stop.stop_requested()) {
    postToInterface([self, run] {
      if (self) run->abandon(*self);
    });
    return;
  }
  if (!callOnInterface<bool>(stop, [self, run, stop] {
        if (gone(self, stop)) return false;
        closePass(*self, *run);
        return true;
      })) {
    return;
  }
  while (true) {
    auto fetching = callOnInterface<bool>(stop, [self, run, stop] {
      return !gone(self, stop) && preselectedPickFetches(*self, *run);
    });
    if (!fetching || !*fetching) break;
    if (!pauseWorker(stop, CoverPass::pickPollSeconds)) break;
  }
  callOnInterface<bool>(stop, [self, run, stop] {
    if (gone(self, stop)) return false;
    if (run->pickWaitsForConnection) {
      CoverLanding::setPassFlag(*self, PassFlag::coverPassWaits, true);
      self->noteLookupsCutOff();
    }
    CoverLanding::rewordDoneLineIfShown(*self);
    return true;
  });
}

}  // namespace

CoverPass::CoverPass(MatchReviewController& controller) : controller_(controller) {
  controller.hooks().startArtworkBackfill = [this] { start(); };
}

CoverPass::~CoverPass() {
  controller_.hooks().startArtworkBackfill = nullptr;
  if (task_) {
    task_->cancel();
    if (controller_.state().artFillTask == task_) controller_.state().artFillTask.reset();
  }
  if (run_) run_->abandon(controller_);
  // Dropping the handles waits for the workers.
}

std::optional<std::pair<ReviewItem*, Candidate>> CoverPass::nextTarget(
    const MatchReviewController& controller, const std::set<int>& skip) {
  for (const auto& item : controller.items()) {
    if (item->status != Status::ready || item->pickedIndex || item->artwork ||
        item->artworkFetchStarted || skip.count(item->id) > 0) {
      continue;
    }
    if (item->coverAsksAgain && item->verdict.candidate) {
      return std::make_pair(item.get(), *item->verdict.candidate);
    }
    if (!item->options.empty()) return std::make_pair(item.get(), item->options.front().candidate);
  }
  return std::nullopt;
}

bool CoverPass::hasWork() const {
  if (nextTarget(controller_, {})) return true;
  const auto& preselects = controller_.hooks().preselects;
  for (const auto& item : controller_.items()) {
    if (!item->preselectChecked && preselects && preselects(*item)) return true;
    if (item->pickIsPreselected && item->artworkFetchInFlight) return true;
  }
  return false;
}

void CoverPass::start() {
  auto& controller = controller_;
  if (controller.isClosed()) return;
  if (auto& running = controller.state().artFillTask) running->cancel();
  if (run_) run_->abandon(controller);
  std::erase_if(ending_, [](const auto& task) { return task->isFinished(); });
  if (task_) ending_.push_back(std::move(task_));

  endSearchesNoServiceMayAnswer(controller);
  CoverLanding::setPassFlag(controller, PassFlag::coverPassActive, hasWork());

  auto run = std::make_shared<Run>();
  Self self(&controller);
  task_ = WorkerTask::start([self, run, pipeline = controller.pipeline(),
                             collaborators = collaborators_](std::stop_token stop) {
    runCoverPass(self, run, pipeline, collaborators, stop);
    if (stop.stop_requested()) return;
    postToInterface([self, stop] {
      if (!self || self->isClosed() || stop.stop_requested()) return;
      CoverLanding::setPassFlag(*self, PassFlag::coverPassActive, false);
    });
  });
  run_ = run;
  controller.state().artFillTask = task_;
  controller.keepAwake(task_);
}

}  // namespace orv
