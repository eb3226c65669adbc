#pragma once

#include <memory>

#include "controller/match_review_controller.h"
#include "shell/app_shell.h"

namespace orv {

class MainWindow;
class ReviewHost;

// The review controller as the shell sees it: its list in the main window,
// the files the shell is asked to open, Undo and the figures of a support
// message. The link owns the controller; the window owns the list's widget.
class ReviewControllerLink final : public ShellReviewController {
 public:
  ReviewControllerLink(MainWindow& window, MatchReviewController::Dependencies dependencies,
                       MatchReviewController::Ports ports);
  ~ReviewControllerLink() override;

  void enqueue(const std::vector<std::string>& paths) override;
  bool canUndo() const override;
  void undoLast() override;
  SupportContact::Diagnostics listDiagnostics() const override;

  MatchReviewController& controller() { return *controller_; }
  ReviewHost& host() { return *host_; }

 private:
  std::unique_ptr<MatchReviewController> controller_;
  ReviewHost* host_ = nullptr;
};

}  // namespace orv
