#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_shell.h"
#include "shell/main_window.h"
#include "support/settings_store.h"
#include "tagging/artwork_spill.h"

namespace orv {

// Stands for the review controller: records what the shell hands it.
struct RecordingController final : ShellReviewController {
  explicit RecordingController(MainWindow& window) {
    window.setCentralWidget(new QLabel("review list"));
  }
  void enqueue(const std::vector<std::string>& paths) override {
    enqueued.insert(enqueued.end(), paths.begin(), paths.end());
  }
  bool canUndo() const override { return undoSteps > 0; }
  void undoLast() override { --undoSteps, ++undos; }
  SupportContact::Diagnostics listDiagnostics() const override { return diagnostics; }
  void hearingKeySaved() override { ++keysSaved; }
  bool hearingKeyRefused() const override { return keyRefused; }
  void coverKeySaved() override { ++coverKeysSaved; }
  bool coverKeyRefused() const override { return coverRefused; }

  std::vector<std::string> enqueued;
  int undoSteps = 0;
  int undos = 0;
  SupportContact::Diagnostics diagnostics;
  int keysSaved = 0;
  bool keyRefused = false;
  int coverKeysSaved = 0;
  bool coverRefused = false;
};

// A shell over in-memory settings whose spill folders live in a temporary
// folder; `start()` runs the start-up with the recording controller.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cache.isValid());
    ArtworkSpill::setCacheFolder(cache.path().toStdString());
    shell = std::make_unique<AppShell>(settings, [this](MainWindow& window) {
      auto made = std::make_unique<RecordingController>(window);
      controller = made.get();
      return made;
    });
    shell->openWebLink = [this](const std::string& link) {
      webLinks.push_back(link);
      return true;
    };
  }
  void TearDown() override {
    shell.reset();
    ArtworkSpill::setCacheFolder(std::nullopt);
  }

  void start(bool quiet = false) { shell->start(quiet); }

  QTemporaryDir cache;
  InMemorySettingsStore settings;
  std::unique_ptr<AppShell> shell;
  RecordingController* controller = nullptr;
  std::vector<std::string> webLinks;
};

}  // namespace orv
