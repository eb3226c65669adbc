#include "controller/apply_command_group.h"

#include <QPointer>
#include <filesystem>

#include "controller/review_item.h"
#include "controller/review_row_facts.h"
#include "controller/worker_task.h"
#include "support/text.h"

namespace orv {

ApplyCommandGroup::ApplyCommandGroup(MatchReviewController& controller, Parts parts)
    : c_(controller) {
  ApplyCommands::Parts p;
  p.host = this;
  if (UndoJournal* journal = c_.journal()) {
    // The controller owns the journal; this group lives no longer than it.
    p.journal = JournalAccess(std::shared_ptr<UndoJournal>(journal, [](UndoJournal*) {}));
  } else {
    p.journal = JournalAccess(c_.journalError().value_or(JournalAccess::kNoJournalText));
  }
  p.tagEngine = c_.sharedTagEngine();
  if (parts.reads) {
    c_.hooks().readBeforePutBack = [reads = parts.reads](const std::string& path) {
      return reads->lastReadPredatesPutBack(path);
    };
  }
  p.reads = std::move(parts.reads);
  p.makeBox = std::move(parts.makeBox);
  p.formatTime = std::move(parts.formatTime);
  p.preflight = std::move(parts.preflight);
  // The commands tell this group of the steps they load while they are made,
  // before `commands_` holds them; the state is taken once they exist.
  commands_ = std::make_unique<ApplyCommands>(std::move(p));
  mirrorState();

  QPointer<MatchReviewController> self(&c_);
  auto& cmd = c_.commands();
  cmd.applyRow = [this, self](int id) {
    if (self) commands_->applyRow(id);
  };
  cmd.skipItem = [this, self](int id) {
    if (self) commands_->skipItem(id);
  };
  cmd.unskipItem = [this, self](int id) {
    if (self) commands_->unskipItem(id);
  };
  cmd.applyAll = [this, self] {
    if (self) commands_->applyAll();
  };
  cmd.applyGroup = [this, self](std::optional<std::string> key,
                                std::optional<std::vector<int>> only) {
    if (!self) return;
    std::optional<std::vector<std::int64_t>> ids;
    if (only) ids = std::vector<std::int64_t>(only->begin(), only->end());
    commands_->applyGroup(key, ids);
  };
  cmd.undoLast = [this, self] {
    if (self) commands_->undoLast();
  };
  c_.hooks().undoHelpLine = [this] { return commands_->undoHelpLine(); };
  c_.hooks().journalProblemLine = [this] { return commands_->journalProblemLine(); };
  // Undo offers the steps of an earlier launch with their help line at once.
  c_.updateReviewModel();
}

void ApplyCommandGroup::mirrorState() {
  if (!commands_) return;
  auto& s = c_.state();
  s.appliedOpIDs = commands_->steps().all();
  s.earlierStepCount = static_cast<int>(commands_->steps().earlierCount());
  s.writeFailures = static_cast<int>(commands_->writeFailures());
  s.bulkApplying = commands_->bulkApplying();
  s.shownUndoLine = commands_->shownUndoLine();
}

std::vector<ReviewItem*> ApplyCommandGroup::rows() {
  std::vector<ReviewItem*> out;
  for (const auto& item : c_.items()) out.push_back(item.get());
  // Whoever asks for every row may change any of them.
  c_.markAllChanged();
  return out;
}

ReviewItem* ApplyCommandGroup::row(int id) {
  return c_.item(id);
}

void ApplyCommandGroup::renewRow(int id) {
  c_.replaceWithNewItem(id);
}

void ApplyCommandGroup::alignAlbumCovers() {
  if (c_.hooks().alignAlbumCovers) c_.hooks().alignAlbumCovers();
}

std::string ApplyCommandGroup::songName(const ReviewItem& item) {
  if (auto title = text::trimmedNonEmpty(item.proposed.title)) return *title;
  if (auto title = text::trimmedNonEmpty(item.current.title)) return *title;
  return std::filesystem::path(item.url).stem().string();
}

ReviewMatchState ApplyCommandGroup::reviewState(const ReviewItem& item) {
  return ReviewRowFacts::reviewState(item);
}

bool ApplyCommandGroup::musicShowsAfterSync(const std::string& path) {
  // Only where a Music application exists (the Music group answers).
  const auto& shows = c_.hooks().musicShowsAfterSync;
  return shows && shows(MatchReviewController::standardised(path));
}

bool ApplyCommandGroup::identificationRunning() {
  return c_.isProcessing();
}

bool ApplyCommandGroup::waitingForConnection() {
  return c_.state().connectionWait.has_value();
}

void ApplyCommandGroup::startProcessing() {
  c_.startProcessing();
}

void ApplyCommandGroup::refresh() {
  mirrorState();
  c_.refresh();
}

void ApplyCommandGroup::speak(const std::string& text) {
  c_.speak(text);
}

bool ApplyCommandGroup::progressShown() {
  return !c_.state().progressBar.hidden;
}

std::string ApplyCommandGroup::statusText() {
  return c_.statusText();
}

void ApplyCommandGroup::setStatusText(const std::string& text) {
  mirrorState();
  c_.setStatus(text);
  c_.syncProgressToModel();
}

bool ApplyCommandGroup::doneLineShown() {
  const auto& s = c_.state();
  return s.shownDoneLine && s.progressLabel == *s.shownDoneLine;
}

bool ApplyCommandGroup::hadDoneLine() {
  return c_.state().shownDoneLine.has_value();
}

void ApplyCommandGroup::showDoneSummary() {
  c_.showDoneSummary();
}

void ApplyCommandGroup::setDoneLead(std::optional<std::string> lead) {
  c_.state().doneLead = std::move(lead);
}

void ApplyCommandGroup::setUndoState(bool canUndo, const std::string& help) {
  if (!commands_) return;  // taken once the commands exist
  mirrorState();
  c_.updateReviewModel();
  // The commands know the journal and the steps: their word is final.
  if (c_.model().canUndo() != canUndo) c_.model().setCanUndo(canUndo);
  if (c_.model().undoHelp() != help) c_.model().setUndoHelp(help);
}

void ApplyCommandGroup::journalChanged() {
  mirrorState();
  c_.updateReviewModel();
}

void ApplyCommandGroup::rememberProblem(const std::string& line) {
  c_.rememberProblem(line);
}

bool ApplyCommandGroup::sheetAttached() {
  return c_.ports().alerts && c_.ports().alerts->sheetShown();
}

void ApplyCommandGroup::presentError(const std::string& title, const std::string& text,
                                     const std::optional<std::string>& secondButton,
                                     std::function<void()> onSecond) {
  c_.presentError(text, title, std::nullopt, secondButton, std::move(onSecond));
}

void ApplyCommandGroup::confirm(const std::string& message, const std::string& info,
                                const std::string& button, std::function<void()> onConfirm) {
  if (!c_.ports().alerts) return;
  AlertRequest request;
  request.title = message;
  request.informative = info;
  request.buttons = {button, "Cancel"};
  request.escapeButton = 1;
  c_.ports().alerts->present(request, [confirmed = std::move(onConfirm)](int chosen) {
    if (chosen == 0 && confirmed) confirmed();
  });
}

void ApplyCommandGroup::post(std::function<void()> closure) {
  postToInterface(std::move(closure));
}

}  // namespace orv
