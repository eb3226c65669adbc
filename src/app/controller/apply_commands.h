#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/apply_host.h"
#include "controller/journal_access.h"
#include "controller/song_run.h"
#include "controller/undo_steps.h"
#include "model/tag_engine.h"
#include "safety/stamped_tag_reads.h"
#include "safety/write_preflight.h"
#include "undo/journal_operation.h"

namespace orv {

class ReviewItem;

// The commands that write rows into their files and put them back: one row,
// skip and unskip (apply_commands.cpp); "Apply all confident" and an album
// group's Apply through one runner (bulk_apply.cpp); undo of the newest step
// and Leave As Is (undo_commands.cpp). They own the undo journal, the undo
// steps and the bulk run; the review controller owns the rows and is their
// host.
class ApplyCommands {
 public:
  struct Parts {
    ApplyHost* host = nullptr;
    JournalAccess journal{std::string(JournalAccess::kNoJournalText)};
    // Writes the tags into the hidden copy.
    std::shared_ptr<const TagEngine> tagEngine;
    // The stamps of the reads the rows' tags came from; none skips the check
    // that a file is unchanged since it was read. A file these commands
    // rewrite or put back is stamped as they left it.
    std::shared_ptr<StampedTagReads> reads;
    // Makes the progress box of long runs.
    SongRunBoxFactory makeBox;
    WritePreflight::Environment preflight;
    // The clock of journal entries, and how an entry's time is shown.
    std::function<JournalTime()> now;
    std::function<std::string(JournalTime)> formatTime;
  };

  explicit ApplyCommands(Parts parts);
  ApplyCommands(const ApplyCommands&) = delete;
  ApplyCommands& operator=(const ApplyCommands&) = delete;

  // --- one row -------------------------------------------------------------
  // Writes the row's tags; true exactly when the file was rewritten.
  bool apply(ReviewItem& item);
  void applyRow(int id);
  void skipItem(int id);
  void unskipItem(int id);
  // A formerly failed row whose change is gone goes back to its failure.
  void returnToFailure(ReviewItem& item);
  // Takes a stale apply or undo line out of the status label.
  void retireUndoLine();

  // --- many rows -----------------------------------------------------------
  void applyAll();
  void applyGroup(const std::optional<std::string>& groupKey,
                  const std::optional<std::vector<std::int64_t>>& only);

  // --- undo ----------------------------------------------------------------
  void undoLast();
  void undo(const UndoSteps::Step& step);
  void setAside(const std::vector<std::int64_t>& ids);
  std::string undoHelpLine() const;
  std::optional<std::string> appliedWhen(const UndoSteps::Step& step) const;
  std::optional<std::string> journalProblemLine() const { return parts_.journal.problemLine(); }

  // --- state ---------------------------------------------------------------
  bool journalOpen() const { return parts_.journal.isOpen(); }
  JournalAccess& journal() { return parts_.journal; }
  // The window closes: the journal is closed for good.
  void closeJournal();
  bool canUndo() const { return journalOpen() && !steps_.empty(); }
  const UndoSteps& steps() const { return steps_; }
  // A bulk run's progress box is open.
  bool runningSongs() const { return songRun_ != nullptr; }
  bool bulkApplying() const { return bulkApplying_; }
  std::int64_t writeFailures() const { return writeFailures_; }
  const std::optional<std::string>& shownUndoLine() const { return shownUndoLine_; }

  static constexpr const char* kRestartLine =
      "Applied - restart Orvellion to enable undo for this file.";
  static constexpr const char* kReadAgain = "Read Again";

 private:
  using Qualifies = std::function<bool(const ReviewItem&)>;
  void applySongs(const std::vector<int>& ids, const std::string& what, Qualifies qualifies);
  void askAndApply(const std::vector<int>& ids, const std::string& message, const std::string& info,
                   const std::string& button, const std::string& what, Qualifies qualifies);
  // `unrecorded`: ids among `restored` whose undo the journal could not record.
  void finishUndo(const UndoSteps::Step& step, const std::vector<std::int64_t>& restored,
                  const std::vector<UndoJournal::UndoFailure>& failed,
                  const std::vector<std::int64_t>& unrecorded, bool stopped);
  // `putBack`: the line about songs put back without their record, if any.
  void showUndoFailures(const std::vector<UndoJournal::UndoFailure>& failed,
                        const std::optional<std::string>& putBack);
  void showLine(const std::string& line, bool asUndoLine);
  void stepsChanged();
  void refuseWithoutJournal();
  // The row's file is read again (after it changed since the last read).
  void readAgain(int id);
  // The journal entry's file as these commands left it: written, or put back.
  void restamp(std::int64_t entryId, bool putBack);
  // The file lies in the Music application's library folder, where a Music
  // application exists to show it.
  bool inMusicLibrary(const std::string& path);

  Parts parts_;
  ApplyHost& host_;
  UndoSteps steps_;
  std::int64_t writeFailures_ = 0;
  // Writes that rewrote their file but could not record their undo (the
  // next start records it).
  std::int64_t uncommittedWrites_ = 0;
  bool bulkApplying_ = false;
  std::string bulkBatchID_;
  std::vector<std::int64_t> bulkOpIDs_;
  std::shared_ptr<SongRun> songRun_;
  std::optional<std::string> shownUndoLine_;
  // Cleared when the commands go, so that late closures do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orv
