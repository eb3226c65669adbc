// The progress box of long runs as a window-modal dialog, driven by the runner.
#include "adapters/qt_song_run_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <optional>

#include "controller/song_run.h"

namespace orv {
namespace {

// An application with a shown window for the box to sit on.
class QtSongRunBoxTest : public ::testing::Test {
 protected:
  QtSongRunBoxTest() { window.show(); }

  static int& argc() {
    static int count = 1;
    return count;
  }
  static char** argv() {
    static char name[] = "orv_test_app";
    static char* values[] = {name, nullptr};
    return values;
  }
  static bool offscreen() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
  }

  bool platform_ = offscreen();
  QApplication app{argc(), argv()};
  QWidget window;
};

TEST_F(QtSongRunBoxTest, StopDuringASongEndsTheRunAfterItAndShowsWhereItStopped) {
  auto made = std::make_unique<QtSongRunBox>(&window, 6, false);
  QtSongRunBox* box = made.get();
  EXPECT_EQ(box->dialog()->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->countLabel()->text(), "0 of 6 songs");
  EXPECT_EQ(box->bar()->value(), 0);
  EXPECT_EQ(box->bar()->maximum(), 6);
  EXPECT_EQ(box->stopButton()->text(), "Stop");
  EXPECT_EQ(box->stopButton()->toolTip(), "Stop after the song being written");

  int songs = 0;
  std::optional<bool> stopped;
  auto post = [](std::function<void()> f) { QTimer::singleShot(0, std::move(f)); };
  auto run = SongRun::start(
      std::move(made), 6,
      [&](std::int64_t i) {
        ++songs;
        if (i == 2) box->stopButton()->click();  // pressed while song 3 is written
      },
      [&](bool wasStopped) {
        stopped = wasStopped;
        // What the box showed when the run ended.
        EXPECT_EQ(box->countLabel()->text(), "3 of 6 songs");
        EXPECT_EQ(box->bar()->value(), 3);
      },
      post);
  EXPECT_TRUE(box->dialog()->isVisible());
  for (int i = 0; i < 100 && !stopped; ++i) QApplication::processEvents();
  EXPECT_EQ(stopped, true);
  EXPECT_EQ(songs, 3);
  EXPECT_FALSE(box->dialog()->isVisible());
}

TEST_F(QtSongRunBoxTest, ACompleteRunClosesTheBoxItself) {
  auto made = std::make_unique<QtSongRunBox>(&window, 6, true);
  QtSongRunBox* box = made.get();
  EXPECT_EQ(box->dialog()->windowTitle(), QString::fromUtf8("Undoing 6 songs\u2026"));
  std::optional<bool> stopped;
  auto run = SongRun::start(
      std::move(made), 6, [](std::int64_t) {}, [&](bool s) { stopped = s; },
      [](std::function<void()> f) { QTimer::singleShot(0, std::move(f)); });
  for (int i = 0; i < 100 && !stopped; ++i) QApplication::processEvents();
  EXPECT_EQ(stopped, false);
  EXPECT_FALSE(box->dialog()->isVisible());
  EXPECT_EQ(box->countLabel()->text(), "6 of 6 songs");
}

TEST_F(QtSongRunBoxTest, EscapeStopsTheRunAndReturnDoesNot) {
  QtSongRunBox box(&window, 8, false);
  std::optional<bool> endedByRunner;
  box.open([&](bool byRunner) { endedByRunner = byRunner; });
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box.dialog()));
  QApplication::setActiveWindow(box.dialog());

  // Return, on the box or on its focused button, writes on.
  QTest::keyClick(box.dialog(), Qt::Key_Return);
  QTest::keyClick(box.dialog(), Qt::Key_Enter);
  box.stopButton()->setFocus();
  QTest::keyClick(box.stopButton(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(endedByRunner);
  EXPECT_TRUE(box.dialog()->isVisible());

  QTest::keyClick(box.dialog(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(endedByRunner, false);  // the person ended it: the run stops
  EXPECT_FALSE(box.dialog()->isVisible());
}

}  // namespace
}  // namespace orv
