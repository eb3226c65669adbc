#pragma once

#include <string>
#include <vector>

#include "shell/app_shell.h"
#include "shell/main_window.h"
#include "views/review_host.h"
#include "views/review_model.h"

namespace orv {

// The review list in the window, as the application shows it before any song
// is added; `minContentHeight`, when given, is the height the list asks for.
struct ListController final : ShellReviewController {
  explicit ListController(MainWindow& window, double minContentHeight = 0) {
    if (minContentHeight > 0) model.setMinContentHeight(minContentHeight);
    window.setCentralWidget(host = new ReviewHost(model));
  }
  void enqueue(const std::vector<std::string>&) override {}
  bool canUndo() const override { return false; }
  void undoLast() override {}
  SupportContact::Diagnostics listDiagnostics() const override { return {}; }
  ReviewModel model;
  ReviewHost* host = nullptr;
};

}  // namespace orv
