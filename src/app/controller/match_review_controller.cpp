#include "controller/match_review_controller.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "artwork/cover_requests.h"
#include "controller/support_lines.h"
#include "support/path_parts.h"
#include "support/text.h"
#include "support/uuid.h"
#include "tagging/file_tag_engine.h"
#include "views/review_actions.h"

namespace orv {

namespace {

std::string homeFromEnvironment() {
  const char* home = std::getenv("HOME");
  return home ? std::string(home) : std::string();
}

std::optional<std::string> setting(const SettingsStore& settings, const char* key) {
  auto value = settings.string(key);
  if (!value) return std::nullopt;
  std::string trimmed = text::trim(*value);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace

MatchReviewController::MatchReviewController(Dependencies dependencies, Ports ports,
                                             QObject* parent)
    : QObject(parent),
      ports_(ports),
      settings_(dependencies.settings ? std::move(dependencies.settings)
                                      : std::make_shared<InMemorySettingsStore>()),
      tagEngine_(dependencies.tagEngine ? std::move(dependencies.tagEngine)
                                        : std::make_shared<FileTagEngine>()),
      journal_(std::move(dependencies.journal)),
      journalError_(std::move(dependencies.journalError)),
      homeFolder_(dependencies.homeFolder.value_or(homeFromEnvironment())) {
  pipeline_.emplace(dependencies.makePipeline ? dependencies.makePipeline(settings_)
                                              : MatchPipeline::make(pipelineSettings(settings_)));
  state_.bulkBatchID = "batch-" + Uuid::random();
  model_.setJournalAvailable(journal_ != nullptr);
  if (journal_) {
    try {
      auto steps = journal_->undoSteps();
      if (!steps.empty()) {
        state_.earlierStepCount = static_cast<int>(steps.size());
        state_.appliedOpIDs = std::move(steps);
      }
    } catch (...) {
      // The undo history stays empty until the next start.
    }
  }
  if (!journal_ && journalError_) rememberProblem(*journalError_);
  updateReviewModel();
  fitMinimumToScreen();
  if (ports_.screens) {
    ports_.screens->fitWindowSoon();
    QPointer<MatchReviewController> self(this);
    ports_.screens->watch([self] {
      if (!self) return;
      self->fitMinimumToScreen();
      if (self->ports_.screens) self->ports_.screens->fitWindowSoon();
    });
  }
  // The network's state at start is its first report: a launch offline
  // knows it at once and starts the waiting songs when the network comes back.
  if (const auto& path = pipeline_->parts().networkPath) connectionChanged(path->isOnline());
}

MatchReviewController::~MatchReviewController() {
  close();
  // Dropping the tasks stops and joins their threads.
  processingTask_.reset();
  waitingTagsTask_.reset();
  scanTask_.reset();
  retired_.clear();
  keepAwakeWork_.clear();
}

MatchPipeline::Settings MatchReviewController::pipelineSettings(
    const std::shared_ptr<SettingsStore>& settings) {
  MatchPipeline::Settings result;
  if (auto host = setting(*settings, musicBrainzHostSetting)) result.musicBrainz.baseURL = *host;
  result.musicBrainz.contact =
      setting(*settings, contactSetting).value_or(supportAddress(*settings));
  result.coverServices = CoverServices::from(*settings);
  result.userSettings = settings;
  return result;
}

std::string MatchReviewController::supportAddress(const SettingsStore& settings) {
  return setting(settings, supportAddressSetting).value_or(defaultSupportAddress);
}

// --- Items ---

std::string MatchReviewController::standardised(const std::string& path) {
  if (path.empty()) return path;
  std::string absolute = path;
  if (absolute.front() != '/') {
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    if (!error) absolute = PathParts::join(current.string(), path);
  }
  return PathParts::standardized(absolute);
}

ReviewItem* MatchReviewController::item(int id) const {
  auto found = byID_.find(id);
  if (found == byID_.end()) return nullptr;
  markChanged(id);
  return found->second.get();
}

ReviewItem* MatchReviewController::itemFor(const std::string& path) const {
  auto found = byPath_.find(standardised(path));
  if (found == byPath_.end()) return nullptr;
  markChanged(found->second->id);
  return found->second.get();
}

void MatchReviewController::indexItem(const ItemPtr& item) {
  byID_[item->id] = item;
  byPath_.try_emplace(item->url, item);
}

ReviewItem& MatchReviewController::appendItem(const std::string& path) {
  auto item = std::make_shared<ReviewItem>(standardised(path), nextItemID_++);
  items_.push_back(item);
  indexItem(item);
  return *item;
}

ReviewItem* MatchReviewController::replaceWithNewItem(int id) {
  auto place = std::find_if(items_.begin(), items_.end(),
                            [id](const ItemPtr& item) { return item->id == id; });
  if (place == items_.end()) return nullptr;
  auto fresh = std::make_shared<ReviewItem>((*place)->url, nextItemID_++);
  byID_.erase(id);
  byPath_.erase(fresh->url);
  *place = fresh;
  indexItem(fresh);
  // Another item of the same file keeps the path's entry when this one was not it.
  for (const auto& other : items_) byPath_.try_emplace(other->url, other);
  return fresh.get();
}

std::size_t MatchReviewController::countItems(Status status) const {
  return static_cast<std::size_t>(
      std::count_if(items_.begin(), items_.end(),
                    [status](const ItemPtr& item) { return item->status == status; }));
}

// --- Model pushes and status ---

void MatchReviewController::refresh() {
  if (refreshTimer_ || closed_ || !ports_.timers) return;
  QPointer<MatchReviewController> self(this);
  refreshTimer_ = ports_.timers->after(refreshDelay, [self] {
    if (!self) return;
    auto timer = std::move(self->refreshTimer_);  // dropped after the pass
    // While the window's note turns, the push lands with its next step.
    self->model_.pace(&self->refreshTimer_, [self] {
      if (!self || self->closed_) return;
      self->recountWaitingLine();
      self->updateReviewModel();
    });
  });
}

void MatchReviewController::scheduleModelPush() {
  if (modelPushTimer_ || closed_ || !ports_.timers) return;
  QPointer<MatchReviewController> self(this);
  modelPushTimer_ = ports_.timers->after(modelPushDelay, [self] {
    if (!self) return;
    auto timer = std::move(self->modelPushTimer_);
    self->model_.pace(&self->modelPushTimer_, [self] {
      if (self && !self->closed_) self->updateReviewModel();
    });
  });
}

void MatchReviewController::updateReviewModel() {
  model_.setDisplays(makeDisplays());
  model_.setJournalAvailable(journal() != nullptr);
  std::optional<std::string> problem;
  if (hooks_.journalProblemLine) {
    problem = hooks_.journalProblemLine();
  } else if (!journal()) {
    problem = journalError_;
  }
  model_.setJournalProblem(problem);
  model_.setCanUndo(journal() != nullptr && !state_.appliedOpIDs.empty());
  if (hooks_.undoHelpLine) model_.setUndoHelp(hooks_.undoHelpLine());
  syncProgressToModel();
}

void MatchReviewController::syncProgressToModel() {
  std::optional<std::string> status;
  if (!state_.progressLabel.empty()) status = state_.progressLabel;
  if (model_.scanStatus() != status) model_.setScanStatus(status);
  announceSettledStatus(status);
  const auto& bar = state_.progressBar;
  std::optional<double> progress;
  bool indeterminate = false;
  if (!bar.hidden) {
    if (bar.indeterminate) {
      indeterminate = true;
    } else if (bar.maximum > 0) {
      progress = std::clamp(bar.value / bar.maximum, 0.0, 1.0);
    }
  }
  if (model_.progress() != progress) model_.setProgress(progress);
  if (model_.isIndeterminate() != indeterminate) model_.setIndeterminate(indeterminate);
}

void MatchReviewController::setSyncBusy(const std::string& text) {
  state_.progressBar.hidden = false;
  state_.progressBar.indeterminate = true;
  state_.progressLabel = text;
  syncProgressToModel();
}

void MatchReviewController::setStatus(const std::string& text) {
  state_.progressLabel = text;
}

void MatchReviewController::speak(const std::string& text) {
  if (ports_.announcer) ports_.announcer->announce(text);
}

void MatchReviewController::announceSettledStatus(const std::optional<std::string>& text) {
  if (!state_.progressBar.hidden) {
    state_.lastSpokenStatus.reset();
    return;
  }
  if (!text || text->empty()) return;
  if (state_.lastSpokenStatus == text) return;
  state_.lastSpokenStatus = text;
  speak(*text);
}

void MatchReviewController::fitMinimumToScreen() {
  if (!ports_.screens) return;
  auto available = ports_.screens->availableContentHeight();
  if (!available) return;
  double height = ReviewModel::initialMinContentHeight;
  if (std::isfinite(*available) && *available > 0) {
    height = std::max(360.0, std::min(*available, ReviewModel::initialMinContentHeight));
  }
  if (model_.minContentHeight() != height) model_.setMinContentHeight(height);
}

bool MatchReviewController::passFlagValue(PassFlag flag) const {
  switch (flag) {
    case PassFlag::coverPassActive:
      return state_.coverPassActive;
    case PassFlag::albumPassActive:
      return state_.albumPassActive;
    case PassFlag::coverPassWaits:
      return state_.coverPassWaits;
    case PassFlag::albumPassWaits:
      return state_.albumPassWaits;
  }
  return false;
}

void MatchReviewController::clearPassFlag(PassFlag flag) {
  if (!passFlagValue(flag)) return;
  switch (flag) {
    case PassFlag::coverPassActive:
      state_.coverPassActive = false;
      break;
    case PassFlag::albumPassActive:
      state_.albumPassActive = false;
      break;
    case PassFlag::coverPassWaits:
      state_.coverPassWaits = false;
      break;
    case PassFlag::albumPassWaits:
      state_.albumPassWaits = false;
      break;
  }
  if (state_.shownDoneLine && state_.progressLabel == *state_.shownDoneLine) showDoneSummary();
  syncProgressToModel();
}

// --- Errors ---

void MatchReviewController::rememberProblem(const std::string& line) {
  state_.sessionProblems = SupportLines::remembering(SupportLines::hidingHome(line, homeFolder_),
                                                     state_.sessionProblems);
}

void MatchReviewController::presentError(const std::string& message, const std::string& title,
                                         const std::optional<std::string>& extra,
                                         const std::optional<std::string>& secondButton,
                                         std::function<void()> onSecond) {
  rememberProblem(title == "Orvellion" ? message : title + ": " + message);
  if (!ports_.alerts) return;
  AlertRequest request;
  request.style = AlertRequest::Style::warning;
  request.title = title;
  request.informative = extra ? message + "\n\n" + *extra : message;
  request.buttons = {"OK"};
  if (secondButton) request.buttons.push_back(*secondButton);
  // The second button acts (Read Again, Leave As Is); OK changes nothing.
  request.escapeButton = 0;
  QPointer<MatchReviewController> self(this);
  ports_.alerts->present(request, [self, onSecond = std::move(onSecond)](int button) {
    if (!self || self->closed_) return;
    if (button == 1 && onSecond) onSecond();
  });
}

void MatchReviewController::tellFileDidNotOpen(const std::string& path) {
  // The path is copied as its bytes, whatever the alert shows of it.
  tellNotOpened("Orvellion could not show this song's file in a file manager.",
                "The file manager did not open", path, "Copy Path", [this, path] {
                  if (ports_.clipboard) ports_.clipboard->setPath(path);
                });
}

void MatchReviewController::tellLinkDidNotOpen(const std::string& link) {
  tellNotOpened(
      "Orvellion could not open this address in a web browser.  Copy it into a browser to see the "
      "page.",
      "The browser did not open", link, "Copy Address", [this, link] {
        if (ports_.clipboard) ports_.clipboard->setText(link);
      });
}

void MatchReviewController::tellNotOpened(const std::string& message, const std::string& title,
                                          const std::string& text, const std::string& copyButton,
                                          std::function<void()> copy) {
  // presentError runs the second button only while the controller lives.
  presentError(message, title, text, copyButton, std::move(copy));
}

// --- Wiring ---

bool MatchReviewController::startsOnToReview() const {
  const auto& displays = model_.displays();
  return std::any_of(displays.begin(), displays.end(), [](const ReviewDisplay& row) {
    return row.needsReview && row.state != ReviewMatchState::failed &&
           row.state != ReviewMatchState::possiblyNonMusic;
  });
}

void MatchReviewController::wire(ReviewActions& actions) {
  QPointer<MatchReviewController> self(this);
  // A command of the controller itself, or of a group through `commands()`.
  auto live = [self]() -> MatchReviewController* {
    return self && !self->closed_ ? self.data() : nullptr;
  };
  auto row = [live](auto member) {
    return [live, member](std::int64_t id) {
      if (auto* controller = live()) {
        if (const auto& command = controller->commands_.*member) command(static_cast<int>(id));
      }
    };
  };
  actions.onAddMusic = [live] {
    if (auto* controller = live()) controller->openFiles();
  };
  actions.onScan = [live] {
    if (auto* controller = live()) controller->scanFolder();
  };
  actions.onUndo = [live] {
    if (auto* controller = live(); controller && controller->commands_.undoLast)
      controller->commands_.undoLast();
  };
  actions.onClear = [live] {
    if (auto* controller = live()) controller->clearList();
  };
  actions.onSyncToMusic = [live] {
    if (auto* controller = live(); controller && controller->commands_.syncToAppleMusic)
      controller->commands_.syncToAppleMusic();
  };
  actions.onApplyAllConfident = [live] {
    if (auto* controller = live(); controller && controller->commands_.applyAll)
      controller->commands_.applyAll();
  };
  // These four find the row first and do nothing for an unknown id.
  auto listedRow = [live](auto member) {
    return [live, member](std::int64_t id) {
      auto* controller = live();
      if (!controller || !controller->item(static_cast<int>(id))) return;
      if (const auto& command = controller->commands_.*member) command(static_cast<int>(id));
    };
  };
  actions.onApply = listedRow(&Commands::applyRow);
  actions.onSkip = row(&Commands::skipItem);
  actions.onUnskip = row(&Commands::unskipItem);
  actions.onPick = [live](std::int64_t id, std::int64_t index) {
    if (auto* controller = live(); controller && controller->commands_.pickItem)
      controller->commands_.pickItem(static_cast<int>(id), static_cast<int>(index));
  };
  actions.onAlbumOverride = row(&Commands::toggleAlbumOverride);
  actions.onCompilationOverride = row(&Commands::toggleCompilationOverride);
  actions.onApplyGroup = [live](std::optional<std::string> key,
                                std::optional<std::vector<std::int64_t>> ids) {
    auto* controller = live();
    if (!controller || !controller->commands_.applyGroup) return;
    std::optional<std::vector<int>> only;
    if (ids) only.emplace(ids->begin(), ids->end());
    controller->commands_.applyGroup(std::move(key), std::move(only));
  };
  actions.onConsolidate = [live](std::string key) {
    if (auto* controller = live(); controller && controller->commands_.consolidate)
      controller->commands_.consolidate(key);
  };
  actions.onOpenInFinder = [live](std::int64_t id) {
    auto* controller = live();
    if (!controller || !controller->ports_.fileReveal) return;
    auto* item = controller->item(static_cast<int>(id));
    if (item && !controller->ports_.fileReveal->reveal(item->url))
      controller->tellFileDidNotOpen(item->url);
  };
  actions.onOpenInMusic = listedRow(&Commands::openInMusic);
  actions.onEditTags = row(&Commands::editTags);
  actions.onChooseCover = row(&Commands::chooseCover);
  actions.onCoverDropped = [live](std::int64_t id, std::string path) {
    if (auto* controller = live(); controller && controller->commands_.useCover)
      controller->commands_.useCover(static_cast<int>(id), path);
  };
  actions.onForgetCover = row(&Commands::forgetChosenCover);
  actions.onKeepCover = row(&Commands::keepOwnCover);
  actions.onUseAlbumCover = row(&Commands::useAlbumCover);
  actions.onDropFiles = [live](std::vector<std::string> paths) {
    if (auto* controller = live()) controller->enqueue(paths);
  };
  actions.onSelectRow = listedRow(&Commands::fetchDefaultArtworkIfNeeded);
}

// --- Closing ---

void MatchReviewController::retire(std::shared_ptr<WorkerTask> task) {
  if (!task) return;
  task->cancel();
  if (task->isFinished()) return;
  retired_.push_back(task);
  QPointer<MatchReviewController> self(this);
  std::weak_ptr<WorkerTask> weak = task;
  task->whenFinished([self, weak] {
    if (!self) return;
    auto& retired = self->retired_;
    retired.erase(
        std::remove_if(retired.begin(), retired.end(),
                       [&](const std::shared_ptr<WorkerTask>& t) { return t->isFinished(); }),
        retired.end());
  });
}

void MatchReviewController::close() {
  if (closed_) return;
  closed_ = true;
  state_.processingRunID += 1;
  retire(std::exchange(processingTask_, nullptr));
  connectionRetryTask_.reset();
  cutOffRetryTask_.reset();
  retire(std::exchange(waitingTagsTask_, nullptr));
  if (state_.artFillTask) state_.artFillTask->cancel();
  if (state_.albumRecoveryTask) state_.albumRecoveryTask->cancel();
  retire(std::exchange(scanTask_, nullptr));
  refreshTimer_.reset();
  modelPushTimer_.reset();
  if (keepAwakeActive_ && ports_.keepAwake) ports_.keepAwake->end();
  keepAwakeActive_ = false;
  if (journal_) journal_->db().close();
}

}  // namespace orv
