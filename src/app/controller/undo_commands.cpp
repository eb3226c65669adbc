#include <algorithm>
#include <filesystem>
#include <set>

#include "controller/apply_commands.h"
#include "controller/apply_policy.h"
#include "controller/review_item.h"
#include "controller/undo_failure_alert.h"
#include "support/path_parts.h"
#include "support/text.h"

// Undo of the newest step, the settling of the rows it put back, the report
// of files that could not go back, and Leave As Is.
namespace orv {

std::optional<std::string> ApplyCommands::appliedWhen(const UndoSteps::Step& step) const {
  UndoJournal* journal = parts_.journal.journal();
  if (step.empty() || !journal || !parts_.formatTime) return std::nullopt;
  try {
    const std::int64_t newest = *std::max_element(step.begin(), step.end());
    if (std::optional<UndoJournal::Operation> op = journal->operation(newest)) {
      return parts_.formatTime(op->createdAt);
    }
  } catch (...) {
    // Shown without a time.
  }
  return std::nullopt;
}

std::string ApplyCommands::undoHelpLine() const {
  const UndoSteps::Step* newest = steps_.newest();
  if (!journalOpen() || !newest || newest->empty()) return {};
  return ApplyPolicy::undoHelp(static_cast<std::int64_t>(newest->size()), appliedWhen(*newest),
                               steps_.count() - 1);
}

void ApplyCommands::undoLast() {
  const UndoSteps::Step* newest = steps_.newest();
  if (!journalOpen() || !newest || newest->empty() || host_.sheetAttached() || runningSongs()) {
    return;
  }
  const UndoSteps::Step step = *newest;
  if (!steps_.newestIsEarlier()) {
    undo(step);
    return;
  }
  const ApplyPolicy::Confirmation question =
      ApplyPolicy::earlierUndoConfirm(static_cast<std::int64_t>(step.size()), appliedWhen(step));
  std::weak_ptr<bool> alive = alive_;
  host_.confirm(question.title, question.info, question.button, [this, alive, step] {
    if (!alive.lock()) return;
    // Only the step that was asked about.
    if (const UndoSteps::Step* now = steps_.newest(); now && *now == step) undo(step);
  });
}

void ApplyCommands::undo(const UndoSteps::Step& step) {
  if (!journalOpen()) return;
  struct Collected {
    std::vector<std::int64_t> restored;
    std::vector<UndoJournal::UndoFailure> failed;
    // Put back, but not recorded in the journal (also in `restored`).
    std::vector<std::int64_t> unrecorded;
  };
  auto collected = std::make_shared<Collected>();
  UndoSteps::Step newestFirst = step;
  std::sort(newestFirst.rbegin(), newestFirst.rend());
  std::weak_ptr<bool> alive = alive_;

  auto one = [this, alive, newestFirst, collected](std::int64_t i) {
    if (!alive.lock()) return;
    const std::int64_t id = newestFirst[static_cast<std::size_t>(i)];
    UndoJournal* journal = parts_.journal.journal();
    if (!journal) {
      // Closed during the run: every later id fails with the journal's problem.
      collected->failed.push_back({id, std::make_exception_ptr(OrvellionError::journalUnavailable(
                                           parts_.journal.refusal()))});
      return;
    }
    UndoJournal::GroupUndoResult result = journal->undo({id}, false);
    collected->restored.insert(collected->restored.end(), result.restored.begin(),
                               result.restored.end());
    for (UndoJournal::UndoFailure& failure : result.failed) {
      parts_.journal.closeOnJournalFailure(failure.orvellionError());
      collected->failed.push_back(std::move(failure));
    }
    for (const UndoJournal::UndoFailure& unrecorded : result.unrecorded) {
      parts_.journal.closeOnJournalFailure(unrecorded.orvellionError());
      collected->unrecorded.push_back(unrecorded.id);
    }
  };
  auto finish = [this, alive, step, collected](bool stopped) {
    if (!alive.lock()) return;
    songRun_.reset();
    finishUndo(step, collected->restored, collected->failed, collected->unrecorded, stopped);
  };
  songRun_ = runSongs(
      static_cast<std::int64_t>(newestFirst.size()), true, parts_.makeBox,
      [this](std::function<void()> f) { host_.post(std::move(f)); }, one, finish);
}

void ApplyCommands::finishUndo(const UndoSteps::Step& step,
                               const std::vector<std::int64_t>& restored,
                               const std::vector<UndoJournal::UndoFailure>& failed,
                               const std::vector<std::int64_t>& unrecorded, bool stopped) {
  const std::set<std::int64_t> back(restored.begin(), restored.end());
  std::set<int> settled;
  for (ReviewItem* item : host_.rows()) {
    if (item->appliedOpID && back.contains(*item->appliedOpID)) {
      item->appliedOpID.reset();
      item->status = ReviewItem::Status::ready;
      item->detail.reset();
      settled.insert(item->id);
    }
  }
  // Other rows of the files put back no longer show what the files hold;
  // the settled rows show it again, and the files are stamped as put back
  // (the oldest entry of a file, put back last, gives its content).
  std::set<std::string> paths;
  if (UndoJournal* journal = parts_.journal.journal()) {
    for (std::int64_t id : restored) {
      try {
        if (auto op = journal->operation(id)) paths.insert(PathParts::standardized(op->path));
      } catch (...) {
        // That entry's file is not looked for.
      }
      restamp(id, true);
    }
  }
  std::vector<int> renew;
  for (ReviewItem* item : host_.rows()) {
    if (settled.contains(item->id) || item->status == ReviewItem::Status::pending ||
        item->status == ReviewItem::Status::processing) {
      continue;
    }
    if (paths.contains(PathParts::standardized(item->url))) renew.push_back(item->id);
  }
  for (int id : renew) host_.renewRow(id);
  if (!renew.empty() && !host_.waitingForConnection()) host_.startProcessing();

  steps_.settleUndo(step, restored);
  if (!journalOpen()) host_.journalChanged();

  if (!restored.empty()) {
    host_.refresh();
    const auto r = static_cast<std::int64_t>(restored.size());
    const auto of = static_cast<std::int64_t>(step.size());
    showLine(stopped ? ApplyPolicy::stoppedUndoLine(r, of) : ApplyPolicy::undoLine(r, of), true);
  }
  // A song put back whose undo could not be recorded is back all the same:
  // its row is settled above and its id left the step; the next start
  // records the undo.
  std::optional<std::string> putBack;
  if (!unrecorded.empty()) {
    putBack = ApplyPolicy::putBackRestartLine(static_cast<std::int64_t>(unrecorded.size()),
                                              static_cast<std::int64_t>(step.size()));
  }
  if (!failed.empty()) {
    showUndoFailures(failed, putBack);
  } else if (putBack) {
    host_.presentError("Orvellion", *putBack);
  }
}

void ApplyCommands::showUndoFailures(const std::vector<UndoJournal::UndoFailure>& failed,
                                     const std::optional<std::string>& putBack) {
  std::vector<UndoFailureAlert::Failure> lines;
  // Every file not put back may be left as it is, also one whose disk is
  // away: a stick that is lost or formatted must not hold back every older
  // undo.
  std::vector<std::int64_t> ids;
  std::size_t position = 0;
  for (const UndoJournal::UndoFailure& failure : failed) {
    ReviewItem* row = nullptr;
    for (ReviewItem* item : host_.rows()) {
      if (item->appliedOpID == failure.id) row = item;
    }
    UndoFailureAlert::Failure line;
    const OrvellionError error = failure.orvellionError();
    ids.push_back(failure.id);
    if (row) {
      line.name = host_.songName(*row);
      line.message = error.message(row->url, *line.name);
    } else {
      std::optional<UndoJournal::Operation> op;
      try {
        if (UndoJournal* journal = parts_.journal.journal()) op = journal->operation(failure.id);
      } catch (...) {
      }
      if (op) {
        // A song whose disk is not connected is named by its file name: a
        // file at its path now lies on another disk and is another song.
        const bool diskAway = error.kind() == OrvellionError::Kind::songFolderNotConnected;
        if (position < UndoFailureAlert::kNamed && parts_.tagEngine && !diskAway) {
          try {
            line.name = text::trimmedNonEmpty(parts_.tagEngine->read(op->path).title);
          } catch (...) {
          }
        }
        if (!line.name) line.name = std::filesystem::path(op->path).stem().string();
        line.message = error.message(op->path, *line.name);
      } else {
        line.message = error.message();
      }
    }
    lines.push_back(std::move(line));
    ++position;
  }
  const UndoFailureAlert alert = UndoFailureAlert::make(lines, steps_.count() - 1);
  host_.rememberProblem(alert.remembered);
  std::string text = alert.message;
  if (putBack) text += "\n\n" + *putBack;
  text += "\n\n" + alert.extra;
  std::weak_ptr<bool> alive = alive_;
  host_.presentError(alert.title, text, std::string(ApplyPolicy::leaveAsIs), [this, alive, ids] {
    if (alive.lock()) setAside(ids);
  });
}

void ApplyCommands::setAside(const std::vector<std::int64_t>& ids) {
  UndoJournal* journal = parts_.journal.journal();
  if (!journal || steps_.empty() || !steps_.newestHoldsAll(ids)) return;
  std::vector<std::int64_t> changed;
  try {
    changed = journal->setAside(ids);
  } catch (const std::exception& error) {
    host_.rememberProblem(error.what());
    host_.presentError("Orvellion", error.what());
    if (const auto* failure = dynamic_cast<const OrvellionError*>(&error)) {
      parts_.journal.closeOnJournalFailure(*failure);
      if (!journalOpen()) {
        host_.journalChanged();
        stepsChanged();
      }
    }
    return;
  }
  if (changed.empty()) return;
  const std::set<std::int64_t> kept(changed.begin(), changed.end());
  for (ReviewItem* item : host_.rows()) {
    if (item->appliedOpID && kept.contains(*item->appliedOpID)) item->appliedOpID.reset();
  }
  steps_.removeFromNewest(changed);
  host_.refresh();
  showLine(ApplyPolicy::setAsideLine(static_cast<std::int64_t>(changed.size())), true);
}

}  // namespace orv
