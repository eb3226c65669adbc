#pragma once

#include <memory>

#include "controller/match_review_controller.h"
#include "shell/app_shell.h"

namespace orv {

class AlbumCommands;
class ApplyCommandGroup;
class StampedTagReads;
class DesktopLinkOpener;
class QtAlerts;
class QtClipboard;
class QtFileReveal;
class QtKeepAwake;
class QtOpenPanel;
class QtScreens;
class StatusAnnouncer;
class MainWindow;
class MusicCommands;
class CoverCommands;
class CoverPass;
class SelectedCoverFetch;
class PickCommands;
class QtEditTagsSheet;
class ReviewHost;
class TagEditCommands;

// The review controller as the shell sees it: its list in the main window,
// the files the shell is asked to open, Undo and the figures of a support
// message. The link owns the controller and its command groups (made after it,
// ended before it); the window owns the list's widget.
class ReviewControllerLink final : public ShellReviewController {
 public:
  // Ports left null are the window's own: its sheets and open panels, the
  // clipboard, the file manager, keep-awake, its screen, announcements on a
  // status element and the desktop's link handler.
  // `reads`: the stamps of the pipeline's tag reads, which the apply commands
  // check before a write (none: not checked).
  ReviewControllerLink(MainWindow& window, MatchReviewController::Dependencies dependencies,
                       MatchReviewController::Ports ports,
                       std::shared_ptr<StampedTagReads> reads = nullptr);
  ~ReviewControllerLink() override;

  void enqueue(const std::vector<std::string>& paths) override;
  bool canUndo() const override;
  void undoLast() override;
  SupportContact::Diagnostics listDiagnostics() const override;
  void hearingKeySaved() override;
  bool hearingKeyRefused() const override;
  void coverKeySaved() override;
  bool coverKeyRefused() const override;

  MatchReviewController& controller() { return *controller_; }
  ReviewHost& host() { return *host_; }

 private:
  // The window's own ports; they outlive the controller.
  std::unique_ptr<QtAlerts> alerts_;
  std::unique_ptr<QtOpenPanel> openPanel_;
  std::unique_ptr<QtClipboard> clipboard_;
  std::unique_ptr<QtFileReveal> fileReveal_;
  std::unique_ptr<QtKeepAwake> keepAwake_;
  std::unique_ptr<QtScreens> screens_;
  std::unique_ptr<StatusAnnouncer> announcer_;
  std::unique_ptr<DesktopLinkOpener> links_;
  std::unique_ptr<MatchReviewController> controller_;
  ReviewHost* host_ = nullptr;
  std::unique_ptr<ApplyCommandGroup> apply_;
  std::unique_ptr<PickCommands> picks_;
  std::unique_ptr<AlbumCommands> albums_;
  std::unique_ptr<QtEditTagsSheet> editSheet_;
  std::unique_ptr<TagEditCommands> edits_;
  std::unique_ptr<MusicCommands> music_;
  std::unique_ptr<CoverCommands> covers_;
  std::unique_ptr<CoverPass> coverPass_;
  std::unique_ptr<SelectedCoverFetch> selectedCover_;
};

}  // namespace orv
