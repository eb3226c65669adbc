#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "review/review_match_state.h"

namespace orv {

class ReviewItem;

// What the apply and undo commands need of the review controller: its rows,
// the row rules of other commands, the status line, the sheets and the
// identification runs. Everything runs on the interface thread.
class ApplyHost {
 public:
  virtual ~ApplyHost() = default;

  // --- rows ---
  // The rows in list order.
  virtual std::vector<ReviewItem*> rows() = 0;
  virtual ReviewItem* row(int id) = 0;
  // Replaces the row, at its place, by a new pending row of the same file
  // with a new id (its file was put back by an undo).
  virtual void renewRow(int id) = 0;
  virtual void alignAlbumCovers() = 0;
  virtual std::string songName(const ReviewItem& item) = 0;
  virtual ReviewMatchState reviewState(const ReviewItem& item) = 0;
  // The file shows in the Music library after a sync.
  virtual bool musicShowsAfterSync(const std::string& path) = 0;

  // --- runs ---
  virtual bool identificationRunning() = 0;
  virtual bool waitingForConnection() = 0;
  virtual void startProcessing() = 0;

  // --- screen, status line and announcements ---
  virtual void refresh() = 0;
  virtual void speak(const std::string& text) = 0;
  virtual bool progressShown() = 0;
  virtual std::string statusText() = 0;
  // Shows a line in the status label, in the secondary colour.
  virtual void setStatusText(const std::string& text) = 0;
  // The end-of-run line: whether one was shown and the label still shows it,
  // and writing it again.
  virtual bool doneLineShown() = 0;
  virtual bool hadDoneLine() = 0;
  virtual void showDoneSummary() = 0;
  // The line the end-of-run line is put behind (none clears it).
  virtual void setDoneLead(std::optional<std::string> lead) = 0;
  // The Undo button and its help.
  virtual void setUndoState(bool canUndo, const std::string& help) = 0;
  // The journal's state changed (opened or closed): the warning strip and
  // the apply buttons follow.
  virtual void journalChanged() = 0;
  // A problem line for support messages (the home folder is hidden by the host).
  virtual void rememberProblem(const std::string& line) = 0;

  // --- sheets ---
  virtual bool sheetAttached() = 0;
  // The error alert: title, text, "OK" and an optional second button.
  virtual void presentError(const std::string& title, const std::string& text,
                            const std::optional<std::string>& secondButton = std::nullopt,
                            std::function<void()> onSecond = {}) = 0;
  // A question sheet with `button` and "Cancel"; `onConfirm` runs on the
  // first button only.
  virtual void confirm(const std::string& message, const std::string& info,
                       const std::string& button, std::function<void()> onConfirm) = 0;
  // Queues a closure for a later turn of the event loop.
  virtual void post(std::function<void()> closure) = 0;
};

}  // namespace orv
