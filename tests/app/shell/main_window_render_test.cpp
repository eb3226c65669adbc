#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include "list_controller.h"
#include "shell_fixture.h"

namespace orv {
namespace {

// Renders the started window; with ORV_SHOT_DIR set, saves it there as
// main-window.png for a person to look at.
TEST(MainWindowRender, TheStartedWindowIsDarkWithItsMenuBar) {
  QTemporaryDir cache;
  ArtworkSpill::setCacheFolder(cache.path().toStdString());
  InMemorySettingsStore settings;
  AppShell shell(settings, [](MainWindow& w) { return std::make_unique<ListController>(w); });
  shell.start(false);
  MainWindow& window = *shell.window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  static_cast<ListController*>(shell.controller())->host->grabContent();
  const QImage image = window.grab().toImage();
  ASSERT_EQ(image.size(), QSize(1100, 660) * image.devicePixelRatio());
  const QRect bar = window.menuBar()->geometry();
  EXPECT_GT(bar.height(), 0);
  EXPECT_LT(image.pixelColor(bar.right() - 5, bar.center().y()).lightness(), 90);
  EXPECT_LT(image.pixelColor(image.width() / 2, image.height() * 3 / 4).lightness(), 90);
  const QString folder = qEnvironmentVariable("ORV_SHOT_DIR");
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/main-window.png"));
  }
  ArtworkSpill::setCacheFolder(std::nullopt);
}

}  // namespace
}  // namespace orv
