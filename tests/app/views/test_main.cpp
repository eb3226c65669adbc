// The views' tests run in one QApplication, offscreen with the software
// renderer unless the environment says otherwise (test discovery at build
// time runs this binary without the test's environment).
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(ReviewPlugin)

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_QUICK_BACKEND", "software", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
