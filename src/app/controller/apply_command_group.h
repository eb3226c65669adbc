#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/apply_commands.h"
#include "controller/match_review_controller.h"

namespace orv {

// Plugs the apply and undo commands into the review controller: installs
// their commands and hooks, and answers their host questions from the
// controller's rows, state and ports. Owned beside the controller, which it
// must not outlive.
class ApplyCommandGroup final : private ApplyHost {
 public:
  struct Parts {
    // The stamps of the pipeline's reads (give the pipeline this engine).
    std::shared_ptr<StampedTagReads> reads;
    SongRunBoxFactory makeBox;
    std::function<std::string(JournalTime)> formatTime;
    WritePreflight::Environment preflight;
  };

  ApplyCommandGroup(MatchReviewController& controller, Parts parts);
  ApplyCommands& commands() { return *commands_; }

 private:
  std::vector<ReviewItem*> rows() override;
  ReviewItem* row(int id) override;
  void renewRow(int id) override;
  void alignAlbumCovers() override;
  std::string songName(const ReviewItem& item) override;
  ReviewMatchState reviewState(const ReviewItem& item) override;
  bool musicShowsAfterSync(const std::string& path) override;
  bool identificationRunning() override;
  bool waitingForConnection() override;
  void startProcessing() override;
  void refresh() override;
  void speak(const std::string& text) override;
  bool progressShown() override;
  std::string statusText() override;
  void setStatusText(const std::string& text) override;
  bool doneLineShown() override;
  bool hadDoneLine() override;
  void showDoneSummary() override;
  void setDoneLead(std::optional<std::string> lead) override;
  void setUndoState(bool canUndo, const std::string& help) override;
  void journalChanged() override;
  void rememberProblem(const std::string& line) override;
  bool sheetAttached() override;
  void presentError(const std::string& title, const std::string& text,
                    const std::optional<std::string>& secondButton,
                    std::function<void()> onSecond) override;
  void confirm(const std::string& message, const std::string& info, const std::string& button,
               std::function<void()> onConfirm) override;
  void post(std::function<void()> closure) override;
  // Copies the commands' state into the controller's shared fields.
  void mirrorState();

  MatchReviewController& c_;
  std::unique_ptr<ApplyCommands> commands_;
};

}  // namespace orv
