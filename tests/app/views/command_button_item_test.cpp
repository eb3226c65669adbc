// The window's buttons as a screen reader finds them: a dimmed button, and a
// button that does not show (which stays in the tree), is disabled and its
// press does nothing; every other button is enabled and its press calls its
// callback; none takes the keyboard focus from the list. A change of dimming
// or showing is told to screen readers.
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

// How a button shows: lit, dimmed, or not at all (hidden itself or by a
// parent; still in the screen readers' tree).
enum class Face { lit, dimmed, hidden };

// The item of that name that shows (`hidden` false) or not: on the shown
// song row of `row`, or anywhere when `row` is 0.
QQuickItem* button(ReviewWindow& window, const char* name, std::int64_t row, bool hidden) {
  QList<QQuickItem*> found;
  if (row == 0) {
    found = window.all(name);
  } else {
    for (QQuickItem* track : window.all("track"))
      if (track->isVisible() && track->property("displayId").toLongLong() == row)
        ReviewWindow::collect(track, QString::fromLatin1(name), found);
  }
  for (QQuickItem* item : found)
    if (item->isVisible() != hidden) return item;
  return nullptr;
}

struct Button {
  const char* name;
  std::int64_t row;  // 0: outside the song rows
  Face face;
  const char* call;  // what its press calls when lit
  QAccessible::Role role = QAccessible::Button;
};

// Presses the button as a screen reader does and answers what it called,
// the links it opened included.
std::vector<std::string> pressed(ReviewWindow& window, QAccessibleInterface* button) {
  window.calls.clear();
  window.links.opened.clear();
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  window.settle();
  std::vector<std::string> calls = window.calls;
  for (const std::string& link : window.links.opened) calls.push_back("openLink " + link);
  return calls;
}

void expectButtons(ReviewWindow& window, const std::vector<Button>& buttons) {
  QQuickItem* focusLayer = window.find("focusLayer");
  for (const Button& b : buttons) {
    SCOPED_TRACE(std::string(b.name) + " " + std::to_string(b.row));
    const bool hidden = b.face == Face::hidden;
    QQuickItem* item = button(window, b.name, b.row, hidden);
    ASSERT_NE(item, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    EXPECT_EQ(face->role(), b.role);
    EXPECT_EQ(face->state().disabled, b.face != Face::lit);
    EXPECT_EQ(face->state().invisible, hidden);
    // No button takes the keyboard focus from the list, dimmed or not.
    face->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    window.settle();
    EXPECT_FALSE(item->hasActiveFocus());
    EXPECT_TRUE(focusLayer->hasActiveFocus());
    if (b.face == Face::lit) {
      EXPECT_EQ(pressed(window, face), std::vector<std::string>{b.call});
      continue;
    }
    EXPECT_TRUE(pressed(window, face).empty());
    if (hidden) continue;
    // And a pointer's click does nothing either.
    window.calls.clear();
    window.click(item);
    EXPECT_TRUE(window.calls.empty());
  }
}

TEST(CommandButtonItemTest, ADimmedOrHiddenButtonIsDisabledForScreenReadersAndTakesNoPress) {
  ReviewWindow window(everyKindOfRow(), 1280, 1700);
  window.host.setMusicCommandsShown(true);
  window.host.viewState().select(ReviewFilter::all);
  window.host.quick()->setFocus();
  window.settle();

  // Nothing to undo; row 5 needs a pick first.
  using F = Face;
  expectButtons(window,
                {
                    {"addMusic", 0, F::lit, "addMusic"},
                    {"scan", 0, F::lit, "scan"},
                    {"undo", 0, F::dimmed, ""},
                    {"syncToMusic", 0, F::lit, "syncToMusic"},
                    {"clear", 0, F::lit, "clear"},
                    {"applyAll", 0, F::lit, "applyAllConfident"},
                    {"applyGroup", 0, F::lit, "applyGroup Midnight Atlas\x1fNova Lark"},
                    {"primaryButton", 1, F::lit, "apply 1"},
                    {"skipButton", 1, F::lit, "skip 1"},
                    {"editButton", 1, F::lit, "editTags 1"},
                    {"primaryButton", 5, F::dimmed, ""},
                    {"primaryButton", 8, F::lit, "unskip 8"},
                    {"primaryButton", 9, F::lit, "skip 9"},
                    {"albumOverride", 4, F::lit, "albumOverride 4"},
                    {"compilationOverride", 4, F::lit, "compilationOverride 4"},
                    {"storeBadge", 11, F::lit, "openLink https://music.example.com/song/heatwave"},
                });

  // Buttons that do not show: not offered on this desktop, not on this row
  // (its own pill, the pull-down of a song without candidates, Edit Tags of a
  // song whose tags cannot be edited), an album's Consolidate and its Apply
  // on a song's line, and the whole header bar hidden with its lit buttons.
  window.host.setMusicCommandsShown(false);
  window.settle();
  expectButtons(window, {
                            {"syncToMusic", 0, F::hidden, ""},
                            {"storeBadge", 1, F::hidden, ""},
                            {"albumOverride", 1, F::hidden, ""},
                            {"pickerButton", 9, F::hidden, "", QAccessible::ComboBox},
                            {"editButton", 9, F::hidden, ""},
                            {"consolidate", 0, F::hidden, ""},
                            {"applyGroup", 0, F::hidden, ""},
                        });
  QQuickItem* headerBar = window.find("headerBar");
  ASSERT_NE(headerBar, nullptr);
  headerBar->setVisible(false);
  window.settle();
  expectButtons(window, {
                            {"addMusic", 0, F::hidden, ""},
                            {"clear", 0, F::hidden, ""},
                        });
  headerBar->setVisible(true);
  window.settle();
  expectButtons(window, {{"addMusic", 0, F::lit, "addMusic"}});

  // The same buttons turn: something to undo, no undo history, a pick made.
  window.model.setCanUndo(true);
  window.model.setJournalAvailable(false);
  std::vector<ReviewDisplay> rows = everyKindOfRow();
  rows[4].canApply = true;
  window.model.setDisplays(rows);
  window.settle();
  expectButtons(window, {
                            {"undo", 0, F::lit, "undo"},
                            {"applyAll", 0, F::dimmed, ""},
                            {"primaryButton", 5, F::lit, "apply 5"},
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

TEST(CommandButtonItemTest, ScreenReadersAreToldWhenAButtonDimsLightsUpShowsOrHides) {
  ReviewWindow window(everyKindOfRow());
  QQuickItem* undo = window.find("undo");
  QQuickItem* applyAll = window.find("applyAll");
  QQuickItem* syncToMusic = window.find("syncToMusic");
  QAccessible::queryAccessibleInterface(undo);
  QAccessible::queryAccessibleInterface(applyAll);
  QAccessible::queryAccessibleInterface(syncToMusic);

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
  window.host.setMusicCommandsShown(true);
  window.settle();
  window.host.setMusicCommandsShown(false);
  window.settle();
  QAccessible::installUpdateHandler(previous);
  platform->setActive(wasActive);
  told = nullptr;

  std::map<QObject*, int> disabledChanges;
  for (const auto& [object, states] : changes)
    if (states.disabled) ++disabledChanges[object];
  EXPECT_EQ(disabledChanges[undo], 2);
  EXPECT_EQ(disabledChanges[applyAll], 1);
  EXPECT_EQ(disabledChanges[syncToMusic], 2);
}

}  // namespace
}  // namespace orv::test
