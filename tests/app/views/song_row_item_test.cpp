// A song row as a screen reader finds it: one list item named by its title,
// selected only while it is the selection, with the commands of its context
// menu as its own actions, from the menu's last entry up, each calling its
// callback with this row's id.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <algorithm>
#include <map>

#include "review_sample_rows.h"
#include "review_window_fixture.h"
#include "views/review_menus.h"

namespace orv::test {
namespace {

struct Case {
  const char* what;
  ReviewDisplay display;
  QStringList actions;  // with the Music commands hidden, as on Linux
};

ReviewDisplay editable(std::int64_t id, const char* title) {
  ReviewDisplay d = song(id, title, "Nova Lark", "Midnight Atlas", ReviewMatchState::confident);
  d.canApply = true;
  return d;
}

std::vector<Case> cases() {
  ReviewDisplay plain = editable(1, "Northern Lights");
  ReviewDisplay chosen = editable(2, "Glass Harbour");
  chosen.isChosenCover = true;
  ReviewDisplay keepOffered = editable(3, "Lanterns");
  keepOffered.offersKeepCover = true;
  ReviewDisplay ownKept = editable(4, "Summer Rain");
  ownKept.keepsOwnCover = true;
  ReviewDisplay everything = editable(5, "Radio Silence");
  everything.isChosenCover = everything.offersKeepCover = everything.keepsOwnCover = true;
  // Applied: nothing that changes its tags or picture, a chosen cover
  // included; keeping or going back to a cover needs no editable row.
  ReviewDisplay applied = everything;
  applied.id = 6;
  applied.title = "Paper Moon";
  applied.isApplied = true;
  ReviewDisplay failed = song(7, "track09", "(unknown)", std::nullopt, ReviewMatchState::failed);

  const QString finder = "Show in File Manager";
  const QString edit = "Edit Tags…", choose = "Choose Cover…", forget = "Forget Chosen Cover",
                keep = "Keep Current Cover", useAlbum = "Use Album Cover";
  return {
      {"editable", plain, {"Press", finder, choose, edit}},
      {"chosen cover", chosen, {"Press", finder, forget, choose, edit}},
      {"own cover can be kept", keepOffered, {"Press", finder, keep, choose, edit}},
      {"own cover kept", ownKept, {"Press", finder, useAlbum, choose, edit}},
      {"every cover flag", everything, {"Press", finder, useAlbum, keep, forget, choose, edit}},
      {"applied", applied, {"Press", finder, useAlbum, keep}},
      {"failed, tags unread", failed, {"Press", finder}},
  };
}

std::string joined(const QStringList& names) {
  return names.join(" | ").toStdString();
}

// The song rows shown, by display id.
std::map<std::int64_t, QQuickItem*> songRows(ReviewWindow& window) {
  std::map<std::int64_t, QQuickItem*> out;
  for (QQuickItem* item : window.all("track")) {
    if (item->isVisible()) out[item->property("displayId").toLongLong()] = item;
  }
  return out;
}

QAccessibleActionInterface* actionsOf(QQuickItem* row) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(row);
  return iface ? iface->actionInterface() : nullptr;
}

QStringList menuEntries(ReviewWindow& window, const ReviewDisplay& display) {
  std::unique_ptr<QMenu> menu(window.host.menus().contextMenu(display, nullptr));
  QStringList entries;
  for (QAction* entry : menu->actions()) entries << entry->text();
  return entries;
}

std::vector<ReviewDisplay> displaysOf(const std::vector<Case>& table) {
  std::vector<ReviewDisplay> out;
  for (const Case& c : table) out.push_back(c.display);
  return out;
}

TEST(SongRowItemTest, ARowOffersItsMenuCommandsAsActionsFromTheLastEntryUp) {
  const std::vector<Case> table = cases();
  ReviewWindow window(displaysOf(table), 1100, 1200);
  window.host.viewState().select(ReviewFilter::all);
  window.host.viewState().clickRow(3);
  window.settle();
  auto rows = songRows(window);

  for (bool musicShown : {false, true}) {
    window.host.setMusicCommandsShown(musicShown);
    for (const Case& c : table) {
      SCOPED_TRACE(std::string(c.what) + (musicShown ? ", Music shown" : ""));
      ASSERT_TRUE(rows.count(c.display.id));
      QAccessibleInterface* row = QAccessible::queryAccessibleInterface(rows.at(c.display.id));
      ASSERT_NE(row, nullptr);
      QAccessibleActionInterface* actions = row->actionInterface();
      ASSERT_NE(actions, nullptr);
      // "Open in Music" comes first of the commands, while it is shown.
      QStringList expected = c.actions;
      if (musicShown) expected.insert(1, "Open in Music");
      EXPECT_EQ(joined(actions->actionNames()), joined(expected));
      // The menu lists the same commands, from the top down.
      QStringList menu = menuEntries(window, c.display);
      std::reverse(menu.begin(), menu.end());
      EXPECT_EQ(joined(QStringList{"Press"} + menu), joined(expected));

      // What the row was before its actions: its title, a list item,
      // selected only while it is the selection, with its children.
      EXPECT_EQ(row->text(QAccessible::Name), QString::fromStdString(c.display.title));
      EXPECT_EQ(row->role(), QAccessible::ListItem);
      EXPECT_EQ(row->state().selected, c.display.id == 3);
      EXPECT_GT(row->childCount(), 0);
    }
  }
}

TEST(SongRowItemTest, ACommandDoneOnARowCallsItsCallbackWithThatRowsId) {
  const std::vector<Case> table = cases();
  ReviewWindow window(displaysOf(table), 1100, 1200);
  window.host.viewState().select(ReviewFilter::all);
  window.host.viewState().clickRow(1);
  window.settle();
  auto rows = songRows(window);
  window.calls.clear();

  actionsOf(rows.at(5))->doAction("Edit Tags…");
  actionsOf(rows.at(5))->doAction("Forget Chosen Cover");
  actionsOf(rows.at(2))->doAction("Choose Cover…");
  actionsOf(rows.at(4))->doAction("Use Album Cover");
  actionsOf(rows.at(3))->doAction("Keep Current Cover");
  actionsOf(rows.at(6))->doAction("Show in File Manager");
  // Not offered now: nothing.
  actionsOf(rows.at(6))->doAction("Edit Tags…");
  actionsOf(rows.at(7))->doAction("Choose Cover…");
  actionsOf(rows.at(6))->doAction("Open in Music");
  window.host.setMusicCommandsShown(true);
  actionsOf(rows.at(6))->doAction("Open in Music");
  window.settle();
  EXPECT_EQ(window.calls, (std::vector<std::string>{"editTags 5", "forgetCover 5", "chooseCover 2",
                                                    "useAlbumCover 4", "keepCover 3",
                                                    "openInFinder 6", "openInMusic 6"}));
  EXPECT_EQ(window.host.viewState().selectedID(), 1);

  // The press action still selects the row.
  window.calls.clear();
  actionsOf(rows.at(4))->doAction(QAccessibleActionInterface::pressAction());
  window.settle();
  EXPECT_EQ(window.host.viewState().selectedID(), 4);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"selectRow 4"}));

  // The actions follow the row's display as it changes: once applied, the
  // same row offers no editing.
  std::vector<ReviewDisplay> pushed = displaysOf(table);
  pushed[0].isApplied = true;
  window.model.setDisplays(pushed);
  window.settle();
  ASSERT_EQ(songRows(window).at(1), rows.at(1));
  EXPECT_EQ(joined(actionsOf(rows.at(1))->actionNames()),
            "Press | Open in Music | Show in File Manager");
  window.calls.clear();
  actionsOf(rows.at(1))->doAction("Edit Tags…");
  EXPECT_TRUE(window.calls.empty());
}

// A row that does not show (here its line hidden; an album header's line
// holds one) stays in the screen readers' tree: disabled, with no action,
// and none of its commands runs.
TEST(SongRowItemTest, ARowThatDoesNotShowOffersNoActionAndRunsNone) {
  const std::vector<Case> table = cases();
  ReviewWindow window(displaysOf(table), 1100, 1200);
  window.host.viewState().select(ReviewFilter::all);
  window.host.viewState().clickRow(2);
  window.settle();
  QQuickItem* row = songRows(window).at(1);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row);
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(face->state().disabled);

  row->parentItem()->setVisible(false);
  window.settle();
  window.calls.clear();
  EXPECT_TRUE(face->state().invisible);
  EXPECT_TRUE(face->state().disabled);
  EXPECT_TRUE(face->actionInterface()->actionNames().isEmpty());
  for (const QString& action : {QString("Edit Tags…"), QString("Show in File Manager"),
                                QAccessibleActionInterface::pressAction()}) {
    face->actionInterface()->doAction(action);
  }
  window.settle();
  EXPECT_TRUE(window.calls.empty());
  EXPECT_EQ(window.host.viewState().selectedID(), 2);

  row->parentItem()->setVisible(true);
  window.settle();
  EXPECT_FALSE(face->state().disabled);
  EXPECT_EQ(joined(face->actionInterface()->actionNames()),
            "Press | Show in File Manager | Choose Cover… | Edit Tags…");
}

}  // namespace
}  // namespace orv::test
