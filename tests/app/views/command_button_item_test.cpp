// The window's text buttons as a screen reader finds them: a dimmed button
// is disabled and its press does nothing; every other button is enabled and
// its press calls its callback; none takes the keyboard focus from the list.
// A change of dimming is told to screen readers.
#include <gtest/gtest.h>

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <map>

#include "review_sample_rows.h"
#include "review_window_fixture.h"

namespace orv::test {
namespace {

// The shown item of that name: on the song row of `row`, or anywhere when
// `row` is 0.
QQuickItem* shownButton(ReviewWindow& window, const char* name, std::int64_t row) {
  QList<QQuickItem*> found;
  if (row == 0) {
    found = window.all(name);
  } else {
    for (QQuickItem* track : window.all("track"))
      if (track->isVisible() && track->property("displayId").toLongLong() == row)
        ReviewWindow::collect(track, QString::fromLatin1(name), found);
  }
  for (QQuickItem* item : found)
    if (item->isVisible()) return item;
  return nullptr;
}

struct Button {
  const char* name;
  std::int64_t row;  // 0: outside the song rows
  bool dimmed;
  const char* call;  // what its press calls when not dimmed
};

// Presses the button as a screen reader does and answers what it called.
std::vector<std::string> pressed(ReviewWindow& window, QAccessibleInterface* button) {
  window.calls.clear();
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  window.settle();
  return window.calls;
}

void expectButtons(ReviewWindow& window, const std::vector<Button>& buttons) {
  QQuickItem* focusLayer = window.find("focusLayer");
  for (const Button& b : buttons) {
    SCOPED_TRACE(std::string(b.name) + " " + std::to_string(b.row));
    QQuickItem* item = shownButton(window, b.name, b.row);
    ASSERT_NE(item, nullptr);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(item);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->state().disabled, b.dimmed);
    EXPECT_FALSE(button->state().invisible);
    // No button takes the keyboard focus from the list, dimmed or not.
    button->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    window.settle();
    EXPECT_FALSE(item->hasActiveFocus());
    EXPECT_TRUE(focusLayer->hasActiveFocus());
    if (!b.dimmed) {
      EXPECT_EQ(pressed(window, button), std::vector<std::string>{b.call});
      continue;
    }
    EXPECT_TRUE(pressed(window, button).empty());
    // And a pointer's click does nothing either.
    window.calls.clear();
    window.click(item);
    EXPECT_TRUE(window.calls.empty());
  }
}

TEST(CommandButtonItemTest, ADimmedButtonIsDisabledForScreenReadersAndTakesNoPress) {
  ReviewWindow window(everyKindOfRow(), 1280, 1700);
  window.host.setMusicCommandsShown(true);
  window.host.viewState().select(ReviewFilter::all);
  window.host.quick()->setFocus();
  window.settle();

  // Nothing to undo; row 5 needs a pick first.
  expectButtons(window, {
                            {"addMusic", 0, false, "addMusic"},
                            {"scan", 0, false, "scan"},
                            {"undo", 0, true, ""},
                            {"syncToMusic", 0, false, "syncToMusic"},
                            {"clear", 0, false, "clear"},
                            {"applyAll", 0, false, "applyAllConfident"},
                            {"applyGroup", 0, false, "applyGroup Midnight Atlas\x1fNova Lark"},
                            {"primaryButton", 1, false, "apply 1"},
                            {"skipButton", 1, false, "skip 1"},
                            {"primaryButton", 5, true, ""},
                            {"primaryButton", 8, false, "unskip 8"},
                            {"primaryButton", 9, false, "skip 9"},
                        });

  // The same buttons turn: something to undo, no undo history, a pick made.
  window.model.setCanUndo(true);
  window.model.setJournalAvailable(false);
  std::vector<ReviewDisplay> rows = everyKindOfRow();
  rows[4].canApply = true;
  window.model.setDisplays(rows);
  window.settle();
  expectButtons(window, {
                            {"undo", 0, false, "undo"},
                            {"applyAll", 0, true, ""},
                            {"primaryButton", 5, false, "apply 5"},
                        });

  // The list's keys still act after all those presses.
  window.host.viewState().clickRow(1);
  QTest::keyClick(window.host.quick(), Qt::Key_Down);
  window.settle();
  EXPECT_EQ(window.host.viewState().selectedID(), 2);
}

// Every state change told to screen readers while the test runs.
std::vector<std::pair<QObject*, QAccessible::State>>* told = nullptr;
void recordChange(QAccessibleEvent* event) {
  if (told && event->type() == QAccessible::StateChanged)
    told->emplace_back(event->object(),
                       static_cast<QAccessibleStateChangeEvent*>(event)->changedStates());
}

TEST(CommandButtonItemTest, ScreenReadersAreToldWhenAButtonDimsOrLightsUp) {
  ReviewWindow window(everyKindOfRow());
  QQuickItem* undo = window.find("undo");
  QQuickItem* applyAll = window.find("applyAll");
  QAccessible::queryAccessibleInterface(undo);
  QAccessible::queryAccessibleInterface(applyAll);

  std::vector<std::pair<QObject*, QAccessible::State>> changes;
  told = &changes;
  // Screen-reader support on, as when one runs; each change goes to the
  // recorder in place of the platform.
  QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
  ASSERT_NE(platform, nullptr);
  const bool wasActive = platform->isActive();
  platform->setActive(true);
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&recordChange);
  window.model.setCanUndo(true);
  window.model.setJournalAvailable(false);
  window.settle();
  window.model.setCanUndo(false);
  window.settle();
  QAccessible::installUpdateHandler(previous);
  platform->setActive(wasActive);
  told = nullptr;

  std::map<QObject*, int> disabledChanges;
  for (const auto& [object, states] : changes)
    if (states.disabled) ++disabledChanges[object];
  EXPECT_EQ(disabledChanges[undo], 2);
  EXPECT_EQ(disabledChanges[applyAll], 1);
}

}  // namespace
}  // namespace orv::test
