#pragma once

// The apply and undo commands as the window has them: the real apply group
// beside a review controller, the window's own alerts and progress box on a
// shown window, an undo journal and songs on disk read through stamped reads.
// A test may end the launch and start another over the same journal.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/qt_song_run_box.h"
#include "adapters/qt_window_ports.h"
#include "controller/apply_command_group.h"
#include "controller/cover_commands.h"
#include "controller/journal_access.h"
#include "controller/music_commands.h"
#include "controller_fixture.h"
#include "musicbridge/music_bridge.h"
#include "review_test_items.h"
#include "safety/stamped_tag_reads.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"

namespace orv::test {

class ApplyWindowTest : public ::testing::Test {
 protected:
  ApplyWindowTest() {
    window_.resize(900, 600);
    window_.show();
  }
  ~ApplyWindowTest() override { endLaunch(); }

  // A launch of the application: the journal opened from its folder, the
  // controller and its apply, cover and Music groups (over the Linux bridge,
  // which finds no Music application, unless another is given).
  void launch(std::shared_ptr<MusicBridge> music = std::make_shared<LinuxMusicBridge>()) {
    journal_ = JournalAccess::open(journalFolder(), [] { return std::int64_t{1} << 40; });
    MatchReviewController::Dependencies deps;
    deps.settings = std::make_shared<InMemorySettingsStore>();
    // Runs read the songs through the stamped reads, as the application's do.
    deps.makePipeline = [this](const std::shared_ptr<SettingsStore>&) {
      MatchPipeline::Parts parts = lookups_.pipeline().parts();
      parts.tagEngine = reads_;
      return MatchPipeline(std::move(parts));
    };
    deps.tagEngine = reads_;
    deps.journal = journal_.sharedJournal();
    deps.journalError = journal_.problem();
    deps.homeFolder = home_.path();
    MatchReviewController::Ports ports;
    ports.timers = &timers_;
    ports.alerts = &alerts_;
    ports.announcer = &announcer_;
    controller_ = std::make_unique<MatchReviewController>(std::move(deps), ports);
    covers_ = std::make_unique<CoverCommands>(*controller_);
    music_ = std::make_unique<MusicCommands>(*controller_, std::move(music), home_.path());
    ApplyCommandGroup::Parts parts;
    parts.reads = reads_;
    parts.makeBox = QtSongRunBox::factory(&window_);
    parts.formatTime = [](JournalTime) { return std::string("today at noon"); };
    apply_ = std::make_unique<ApplyCommandGroup>(*controller_, std::move(parts));
  }

  // The window closes and the application ends.
  void endLaunch() {
    for (QMessageBox* box : window_.findChildren<QMessageBox*>()) delete box;
    apply_.reset();
    music_.reset();
    covers_.reset();
    controller_.reset();
    journal_ = JournalAccess(std::string("ended"));
  }

  MatchReviewController& controller() { return *controller_; }
  ApplyCommands& commands() { return apply_->commands(); }
  std::string journalFolder() const { return home_.file("journal"); }
  std::string songsFolder() const { return home_.file("songs"); }

  // A song of its own, copied from one master per format, with old tags.
  std::string song(const std::string& name, const std::string& folder = {}) {
    const std::string ext = std::filesystem::path(name).extension().string().substr(1);
    const std::string master = masters_.file("master." + ext);
    if (!std::filesystem::exists(master) && !makeAudioFile(master)) {
      ADD_FAILURE() << "ffmpeg could not make " << ext;
    }
    const std::string where = folder.empty() ? songsFolder() : folder;
    std::filesystem::create_directories(where);
    const std::string path = where + "/" + name;
    copyFile(master, path);
    TagSet old;
    old.title = "Old " + std::filesystem::path(name).stem().string();
    old.artist = "Old Artist";
    old.album = "Old Album";
    FileTagEngine().write(old, path);
    return path;
  }

  // A confident ready row of the song, read as a run reads it, proposing a
  // new title, artist and album; in the album group `group` when given.
  ReviewItem& readyRow(const std::string& path, const std::optional<std::string>& group = {}) {
    ReviewItem& item = controller_->appendItem(path);
    item.current = reads_->read(item.url);
    item.proposed = item.current;
    item.proposed.title = "New " + std::filesystem::path(path).stem().string();
    item.proposed.artist = "New Artist";
    item.proposed.album = "New Album";
    proposeConfidently(item);
    item.artworkFetchStarted = true;
    item.artworkSearchEnded = true;
    item.groupKey = group;
    if (group) item.groupTitle = *group;
    return item;
  }

  // The match state the list shows for the row.
  ReviewMatchState shownState(int id) {
    for (const ReviewDisplay& row : controller_->makeDisplays()) {
      if (row.id == id) return row.state;
    }
    ADD_FAILURE() << "no row " << id;
    return ReviewMatchState::neutral;
  }

  // The alert the window shows now, if any.
  QMessageBox* shownAlert() {
    for (QMessageBox* box : window_.findChildren<QMessageBox*>()) {
      if (box->isVisible()) return box;
    }
    return nullptr;
  }
  bool waitForAlert() {
    return waitUntil([&] { return shownAlert() != nullptr; }, 5000);
  }
  std::vector<std::string> buttonsOf(QMessageBox* box) {
    std::vector<std::string> out;
    for (QAbstractButton* button : box->buttons()) out.push_back(button->text().toStdString());
    return out;
  }
  // Ends the shown alert as a person does: with the Escape key, the
  // window's close button or a click on a button.
  enum class Ending { escape, close };
  void end(Ending how) {
    QMessageBox* box = shownAlert();
    ASSERT_TRUE(box) << "no alert";
    if (how == Ending::escape) {
      QTest::keyClick(box, Qt::Key_Escape);
    } else {
      box->close();
    }
    ASSERT_TRUE(waitUntil([&] { return shownAlert() == nullptr; }, 5000)) << "the alert stays";
    settleEvents();
  }
  void press(const std::string& title) {
    QMessageBox* box = shownAlert();
    ASSERT_TRUE(box) << "no alert";
    for (QAbstractButton* button : box->buttons()) {
      if (button->text().toStdString() == title) {
        button->click();
        ASSERT_TRUE(waitUntil([&] { return shownAlert() == nullptr; }, 5000));
        settleEvents();
        return;
      }
    }
    FAIL() << "no button " << title;
  }
  // Lets posted work (one song per turn of a bulk run) land.
  void settleEvents() {
    waitUntil([&] { return !apply_ || !commands().runningSongs(); }, 20000);
    QCoreApplication::processEvents();
  }

  // Files of the journal's backups folder.
  std::size_t backupCount() {
    const std::string folder = journalFolder() + "/backups";
    if (!std::filesystem::exists(folder)) return 0;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
  }

  TempDir home_;
  TempDir masters_;
  QWidget window_;
  QtAlerts alerts_{window_};
  FakeTimers timers_;
  RecordingAnnouncer announcer_;
  ScriptedLookups lookups_;
  std::shared_ptr<StampedTagReads> reads_ =
      std::make_shared<StampedTagReads>(std::make_shared<FileTagEngine>());
  JournalAccess journal_{std::string("not opened")};
  std::unique_ptr<MatchReviewController> controller_;
  std::unique_ptr<CoverCommands> covers_;
  std::unique_ptr<MusicCommands> music_;
  std::unique_ptr<ApplyCommandGroup> apply_;
};

}  // namespace orv::test
