// The shell's tests run in one QApplication, offscreen with the software
// renderer unless the environment says otherwise (test discovery at build
// time runs this binary without the test's environment). The offscreen
// screen is a 1920 × 1080 one, so that the window's first size fits on it.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QByteArray>
#include <QTemporaryFile>
#include <cstdlib>
#include <cstring>

Q_IMPORT_QML_PLUGIN(ReviewPlugin)

int main(int argc, char** argv) {
  QTemporaryFile screens;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::strcmp(platform, "offscreen") == 0) {
    if (screens.open()) {
      screens.write(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1920,
                       "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      screens.flush();
      const QByteArray value = "offscreen:configfile=" + screens.fileName().toUtf8();
      setenv("QT_QPA_PLATFORM", value.constData(), 1);
    } else {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
  }
  setenv("QT_QUICK_BACKEND", "software", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
