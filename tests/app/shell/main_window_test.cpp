// The main window maximized or full screen on a screen smaller than its
// content's usual minimum: it takes the size the desktop gives it.

#include <gtest/gtest.h>

#include <QQuickWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "list_controller.h"
#include "shell_fixture.h"
#include "views/review_host.h"

namespace orv {
namespace {

// The review list asks for more height than the test screen (1920 × 1080)
// has.
constexpr double tallList = 1200;

class ZoomedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cache.isValid());
    ArtworkSpill::setCacheFolder(cache.path().toStdString());
    shell = std::make_unique<AppShell>(
        settings, [](MainWindow& w) { return std::make_unique<ListController>(w, tallList); });
    shell->start(false);
    window = shell->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    host = static_cast<ListController*>(shell->controller())->host;
    QTest::qWait(20);
    usual = window->minimumSize();
    ASSERT_GT(usual.height(), tallList) << "the list's minimum with the menu bar";
  }
  void TearDown() override {
    shell.reset();
    ArtworkSpill::setCacheFolder(std::nullopt);
  }

  QTemporaryDir cache;
  InMemorySettingsStore settings;
  std::unique_ptr<AppShell> shell;
  MainWindow* window = nullptr;
  ReviewHost* host = nullptr;
  QSize usual;
};

// A Wayland desktop sends the size with its answer to a maximize, and Qt
// holds that size to the window's minimum at once; a window that does not
// take the size it was given is ended by the desktop. So the minimum goes
// when the state is asked for (as the title bar the window draws itself
// asks, past the widget), and comes back only once the window has its own
// size again.
TEST_F(ZoomedWindowTest, AMaximizeOrFullScreenDropsTheMinimumAsSoonAsItIsAsked) {
  QScreen* screen = window->screen();
  const struct {
    Qt::WindowState state;
    QSize given;
  } cases[] = {
      {Qt::WindowMaximized, screen->availableGeometry().size()},
      {Qt::WindowFullScreen, screen->geometry().size()},
  };
  for (const auto& c : cases) {
    const QSize normal = window->size();
    window->windowHandle()->setWindowStates(c.state);
    EXPECT_LE(window->minimumWidth(), 1) << c.state;
    EXPECT_LE(window->minimumHeight(), 1) << c.state;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().size() == c.given; }, 2000))
        << c.state << " " << window->frameGeometry().height();

    // Back to normal: until the desktop answers, the window keeps the size
    // it was given.
    window->windowHandle()->setWindowStates(Qt::WindowNoState);
    EXPECT_EQ(window->frameGeometry().size(), c.given) << c.state;
    EXPECT_LE(window->minimumHeight(), window->height()) << c.state;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == normal; }, 2000)) << c.state;
    EXPECT_EQ(window->minimumSize(), usual) << c.state;
  }
}

// Window > Zoom and a maximize asked by the desktop itself: the whole list
// lies inside the window, which is as large as the screen's free area.
TEST_F(ZoomedWindowTest, AMaximizedWindowLaysItsWholeContentInsideTheSizeGiven) {
  const QSize given = window->screen()->availableGeometry().size();
  window->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().size() == given; }, 2000))
      << window->frameGeometry().height();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->geometry().bottom() < window->height(); }, 2000))
      << host->geometry().bottom() << " in " << window->height();
  EXPECT_EQ(host->quick()->height(), host->height());
  EXPECT_LT(host->height(), tallList);
  window->showNormal();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->minimumSize() == usual; }, 2000));
  EXPECT_GE(host->height(), tallList);
}

}  // namespace
}  // namespace orv
