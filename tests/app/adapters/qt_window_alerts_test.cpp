// The window's alerts as sheets: which answer each way of ending one gives.

#include "adapters/qt_window_ports.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>
#include <optional>

namespace orv {
namespace {

class QtAlertsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_window_ports_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  QtAlertsTest() { window.show(); }

  QMessageBox* open(const AlertRequest& request) {
    answer.reset();
    alerts.present(request, [this](int button) { answer = button; });
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
      if (box->isVisible()) return box;
    }
    return nullptr;
  }
  void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  static inline QApplication* app_ = nullptr;
  QWidget window;
  QtAlerts alerts{window};
  std::optional<int> answer;
};

// Escape, the close button and an ending made by no button choose the
// button that changes nothing: "OK" of an error whose second button acts,
// "Cancel" of a question. A click answers its own button.
TEST_F(QtAlertsTest, EveryEndingButAClickChoosesTheButtonThatChangesNothing) {
  struct Case {
    std::vector<std::string> buttons;
    std::size_t escapeButton;
  };
  const Case cases[] = {
      {{"OK"}, 0},
      {{"OK", "Leave As Is"}, 0},
      {{"OK", "Read Again"}, 0},
      {{"Apply 6", "Cancel"}, 1},
      {{"Undo", "Cancel"}, 1},
  };
  enum class Ending { escape, close, rejected };
  for (const Case& c : cases) {
    for (const Ending ending : {Ending::escape, Ending::close, Ending::rejected}) {
      SCOPED_TRACE(c.buttons.back() + " / " + std::to_string(static_cast<int>(ending)));
      AlertRequest request;
      request.title = "Title";
      request.informative = "Text";
      request.buttons = c.buttons;
      request.escapeButton = c.escapeButton;
      QMessageBox* box = open(request);
      ASSERT_TRUE(box);
      EXPECT_EQ(box->windowModality(), Qt::WindowModal);
      ASSERT_EQ(box->buttons().size(), static_cast<qsizetype>(c.buttons.size()));
      if (ending == Ending::escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
      } else if (ending == Ending::close) {
        box->close();
      } else {
        box->reject();
      }
      settle();
      EXPECT_EQ(answer, static_cast<int>(c.escapeButton));
    }
  }

  AlertRequest request;
  request.buttons = {"OK", "Leave As Is"};
  QMessageBox* box = open(request);
  ASSERT_TRUE(box);
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == "Leave As Is") button->click();
  }
  settle();
  EXPECT_EQ(answer, 1);
}

}  // namespace
}  // namespace orv
