#include "controller/album_commands.h"

#include <algorithm>

#include "controller/album_name_question.h"
#include "controller/album_regrouping.h"
#include "controller/consolidation_proposal.h"
#include "controller/misfiled_album_artists.h"
#include "controller/review_row_labels.h"
#include "support/task_context.h"
#include "web/network_reach.h"

namespace orv {

namespace {

AlbumNameQuestion questionOf(MatchReviewController& c) {
  auto& s = c.state();
  return AlbumNameQuestion(
      {s.albumNamesAsked, s.albumNamesUnknown, s.albumNamesCutOff, s.albumNameCutOffCounts});
}

}  // namespace

AlbumCommands::AlbumCommands(MatchReviewController& controller)
    : controller_(&controller), pass_(controller) {
  std::weak_ptr<bool> alive = alive_;
  auto& hooks = controller.hooks();
  hooks.regroup = [this, alive](const std::string& key) {
    if (!alive.expired()) regroup(key);
  };
  hooks.stageAlbumArtistFixes = [this, alive] {
    return alive.expired() ? 0 : stageAlbumArtistFixes();
  };
  hooks.startAlbumRecoveryBackfill = [this, alive] {
    if (!alive.expired()) startAlbumRecoveryBackfill();
  };
  hooks.consolidationWouldChange = [alive](const std::string& key,
                                           const std::vector<ReviewItem*>& rows) {
    return !alive.expired() &&
           AlbumConsolidation::wouldChange(rows, key, ReviewRowLabels::landsOnOwnArtistsAlbum);
  };
  hooks.misfiledAlbumArtistName = [this, alive](const ReviewItem& item) {
    return alive.expired() ? std::nullopt : misfiledAlbumArtistName(item);
  };
  controller.commands().consolidate = [this, alive](const std::string& key) {
    if (!alive.expired()) consolidate(key);
  };
}

AlbumCommands::~AlbumCommands() {
  *alive_ = false;
  for (auto& task : questions_) task->cancel();
}

void AlbumCommands::settle(ReviewItem& item) const {
  if (controller_) controller_->markChanged(item.id);
  if (settleProposal) {
    settleProposal(item);
  } else {
    item.diff = TagDiff::between(item.current, item.proposed);
  }
}

// --- Groups ---

void AlbumCommands::regroup(const std::string& nameKey) {
  MatchReviewController* c = controller_;
  if (!c) return;
  const bool unknown = c->state().albumNamesUnknown.count(nameKey) != 0;
  const auto found = AlbumRegrouping::regroup(c->items(), nameKey, unknown);
  for (const auto& item : c->items()) {
    if (item->headingFacts && item->headingFacts->nameKey == nameKey) c->markChanged(item->id);
  }
  askWhetherAlbumNameKnown(nameKey, found.facts, found.owners);
}

void AlbumCommands::askWhetherAlbumNameKnown(const std::string& nameKey,
                                             const std::vector<AlbumHeading::Facts>& facts,
                                             const std::vector<std::string>& owners) {
  MatchReviewController* c = controller_;
  if (!c || c->isClosed()) return;
  if (!questionOf(*c).shouldAsk(nameKey, facts, owners)) return;
  retireFinishedQuestions();
  auto browser = c->pipeline().parts().albumBrowser;
  QPointer<MatchReviewController> self = controller_;
  std::weak_ptr<bool> alive = alive_;
  questions_.push_back(WorkerTask::start([=, this](std::stop_token stop) {
    auto record = std::make_shared<NetworkReach::Box>();
    std::optional<bool> known;
    {
      CancellationScope scope(stop);
      NetworkReach::Binding binding(record);
      if (browser && !stop.stop_requested()) {
        try {
          known = browser->albumNameKnown(nameKey);
        } catch (...) {
          known.reset();
        }
      }
    }
    const auto failure = record->firstFailure();
    postToInterface([=, this] {
      if (!self || self->isClosed() || alive.expired()) return;
      nameAnswered(nameKey, known, failure);
    });
  }));
}

void AlbumCommands::nameAnswered(const std::string& nameKey, std::optional<bool> known,
                                 std::optional<UrlErrorCode> failure) {
  MatchReviewController* c = controller_;
  switch (questionOf(*c).answered(nameKey, known, failure, c->state().pathSatisfied)) {
    case AlbumNameQuestion::Followup::nothing:
      break;
    case AlbumNameQuestion::Followup::regroup:
      regroup(nameKey);
      c->refresh();
      break;
    case AlbumNameQuestion::Followup::waitForLink:
      c->noteLookupsCutOff();
      break;
  }
}

void AlbumCommands::retireFinishedQuestions() {
  std::erase_if(questions_, [](const auto& task) { return task->isFinished(); });
}

// --- Misfiled album artists ---

int AlbumCommands::stageAlbumArtistFixes() {
  MatchReviewController* c = controller_;
  if (!c) return 0;
  const std::size_t staged =
      MisfiledAlbumArtists::stage(c->items(), [this](ReviewItem& item) { settle(item); });
  if (staged > 0) {
    c->refresh();
    c->setStatus(MisfiledAlbumArtists::flaggedLine(staged));
    c->syncProgressToModel();
  }
  return static_cast<int>(staged);
}

std::optional<std::string> AlbumCommands::misfiledAlbumArtistName(const ReviewItem& item) const {
  MatchReviewController* c = controller_;
  if (!c) return std::nullopt;
  return MisfiledAlbumArtists::nameFor(c->items(), item);
}

// --- Consolidation ---

std::optional<AlbumConsolidation::Plan> AlbumCommands::consolidationPlan(
    const std::string& key) const {
  MatchReviewController* c = controller_;
  if (!c) return std::nullopt;
  return AlbumConsolidation::plan(c->items(), key, ReviewRowLabels::landsOnOwnArtistsAlbum);
}

std::map<std::string, bool> AlbumCommands::consolidationChangesByKey() const {
  MatchReviewController* c = controller_;
  if (!c) return {};
  return AlbumConsolidation::changesByKey(c->items(), ReviewRowLabels::landsOnOwnArtistsAlbum);
}

void AlbumCommands::consolidate(const std::string& key) {
  MatchReviewController* c = controller_;
  if (!c || c->isClosed()) return;
  const auto plan = consolidationPlan(key);
  if (!plan) return;
  Alerts* alerts = c->ports().alerts;
  if (!alerts || alerts->sheetShown()) return;
  const std::string title =
      plan->targets.empty() ? std::string(ConsolidationProposal::kNoTitle) : plan->title;
  AlertRequest request;
  request.style = AlertRequest::Style::informational;
  request.title = ConsolidationProposal::sheetMessage(plan->targets.size(), title);
  request.informative = ConsolidationProposal::sheetDetails(plan->targets.size(), plan->decision,
                                                            plan->groupDiscTotal.has_value());
  request.buttons = {consolidateButton, cancelButton};
  request.escapeButton = 1;
  QPointer<MatchReviewController> self = controller_;
  std::weak_ptr<bool> alive = alive_;
  alerts->present(request, [=, this, plan = *plan](int button) {
    if (button != 0 || !self || self->isClosed() || alive.expired()) return;
    const std::size_t staged = AlbumConsolidation::stage(
        self->items(), key, plan, [this](ReviewItem& item) { settle(item); });
    if (staged == 0) return;
    self->refresh();
    self->setStatus(ConsolidationProposal::stagedLine(staged, title));
    self->syncProgressToModel();
  });
}

}  // namespace orv
