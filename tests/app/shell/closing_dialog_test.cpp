// Sheets and panels that close while one of their fields or buttons has the
// keys, with Undo available: the menus look again at what the window shows
// while the dialog's children are destroyed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <fstream>
#include <optional>

#include "adapters/qt_window_ports.h"
#include "shell/app_menus.h"
#include "shell_fixture.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

class ClosingDialog : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell->window()));
    content()->setFocusPolicy(Qt::StrongFocus);
    content()->setFocus();
    controller->undoSteps = 1;
  }

  MainWindow& window() { return *shell->window(); }
  QWidget* content() { return shell->window()->centralWidget(); }
  bool keysWithTheContent() {
    return QTest::qWaitFor([&] { return window().isActiveWindow() && content()->hasFocus(); });
  }
};

// A song's name typed into the Add Music panel, its completion list showing,
// taken with Return.
TEST_F(ClosingDialog, APanelTakenFromItsCompletionListGivesItsChoiceAndTheKeysBack) {
  test::TempDir folder;
  std::ofstream(folder.file("song.mp3")) << "x";
  QtOpenPanel panels(window());
  OpenPanelRequest request;
  request.extensions = {"mp3"};
  request.startFolder = folder.path();
  std::optional<std::vector<std::string>> chosen;
  panels.choose(request, [&](std::vector<std::string> paths) { chosen = std::move(paths); });
  QPointer<QFileDialog> panel = window().findChild<QFileDialog*>();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
  auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_TRUE(name && name->completer());
  ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }));
  QAbstractItemView* list = name->completer()->popup();
  // The list opens once the panel has read its folder.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    name->clear();
    QTest::keyClicks(name, "song.mp3");
    return list->isVisible();
  }));
  // The list has the keys, as on an X server without a window manager.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == list->windowHandle(); }));

  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value() && !panel; }));
  EXPECT_EQ(*chosen, std::vector<std::string>{folder.file("song.mp3")});
  EXPECT_TRUE(keysWithTheContent());
  shell->menus()->validate();
  EXPECT_TRUE(shell->menus()->undoAction()->isEnabled());
}

// The confirmation of an earlier launch's undo, destroyed while its button
// still has the keys: on a desktop without a window manager, the window
// system may tell of the alert's closing only after that. A pop-up open over
// the alert while it is answered holds the keys where they were the same way.
TEST_F(ClosingDialog, AnAlertDestroyedWithItsButtonFocused) {
  QtAlerts alerts(window());
  AlertRequest request;
  request.title = "Undo the change applied yesterday?";
  request.buttons = {"Undo", "Cancel"};
  request.escapeButton = 1;
  std::optional<int> answer;
  alerts.present(request, [&](int button) { answer = button; });
  QPointer<QMessageBox> box = window().findChild<QMessageBox*>();
  ASSERT_TRUE(box);
  ASSERT_TRUE(QTest::qWaitForWindowActive(box));
  QAbstractButton* undo = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    undo = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    return undo && undo->window() == box;
  }));
  ASSERT_EQ(undo->text(), "Undo");

  auto* popup = new QMenu(box);
  popup->addAction("Copy");
  popup->popup(box->geometry().center());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  undo->click();
  popup->close();
  ASSERT_TRUE(box && !box->isVisible());
  ASSERT_EQ(QApplication::focusWidget(), undo);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !box; }));
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(keysWithTheContent());
}

}  // namespace
}  // namespace orv
