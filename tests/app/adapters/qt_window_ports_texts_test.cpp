// What the window's sheets show: alerts whose texts hold song names and
// answers, shown as typed; the open panel's filter named as the request says.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include "adapters/qt_window_ports.h"
#include "controller/cover_commands.h"

namespace orv {
namespace {

class QtWindowPortsTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_window_ports_texts_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  QtWindowPortsTexts() { window.show(); }

  static inline QApplication* app_ = nullptr;
  QWidget window;
};

TEST_F(QtWindowPortsTexts, AlertsShowMarkupAsTyped) {
  QtAlerts alerts(window);
  AlertRequest request;
  request.title = "<b>Night</b> Drive";
  request.informative =
      "\u201C<img src=x> <a href=\"https://example.org\">here</a>\u201D couldn't be written.";
  alerts.present(request, nullptr);
  auto* box = window.findChild<QMessageBox*>();
  ASSERT_TRUE(box);
  const auto labels = box->findChildren<QLabel*>();
  int withText = 0;
  for (QLabel* label : labels) {
    if (label->text().isEmpty()) continue;
    ++withText;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
  EXPECT_EQ(withText, 2);
  EXPECT_EQ(box->informativeText().toStdString(), request.informative);
  box->close();
}

TEST_F(QtWindowPortsTexts, TheCoverPanelOffersEveryTypeUnderItsName) {
  QtOpenPanel panel(window);
  OpenPanelRequest request;
  request.chooseFolders = false;
  request.multiple = false;
  request.extensions = CoverCommands::panelExtensions();
  request.filterName = CoverCommands::panelFilterName;
  panel.choose(request, [](std::vector<std::string>) {});
  auto* dialog = window.findChild<QFileDialog*>();
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->nameFilters().size(), 1);
  const QString filter = dialog->nameFilters().front();
  EXPECT_TRUE(filter.startsWith("Pictures and songs (")) << filter.toStdString();
  for (const char* extension : {"*.jpg", "*.webp", "*.mp3", "*.ogg", "*.opus", "*.aac", "*.wv"}) {
    EXPECT_TRUE(filter.contains(extension)) << extension;
  }
  dialog->close();

  request.filterName.clear();
  request.extensions = {"mp3"};
  panel.choose(request, [](std::vector<std::string>) {});
  QFileDialog* plain = nullptr;
  for (auto* d : window.findChildren<QFileDialog*>()) {
    if (d != dialog) plain = d;
  }
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->nameFilters().front(), "Audio files (*.mp3)");
  plain->close();
}

}  // namespace
}  // namespace orv
