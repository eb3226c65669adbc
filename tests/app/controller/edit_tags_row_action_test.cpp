// A screen reader's "Edit Tags…" on a song row of the window: the sheet
// opens for that song, whichever row is selected.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QQuickItem>
#include <QTest>
#include <QWidget>

#include "adapters/qt_edit_tags_sheet.h"
#include "controller/pick_commands.h"
#include "controller/tag_edit_commands.h"
#include "controller_fixture.h"
#include "review_test_items.h"
#include "views/review_host.h"
#include "views/review_view_state.h"

namespace orv::test {
namespace {

class EditTagsRowActionTest : public ControllerTest {
 protected:
  ReviewItem& readyRow(const std::string& name, const std::string& title) {
    ReviewItem& item = controller().appendItem(song(name));
    makeReady(item, true);
    item.proposed.title = title;
    proposeConfidently(item);
    item.artworkFetchStarted = item.artworkSearchEnded = true;  // no cover look-up
    return item;
  }

  // The song row of the list that shows this id, or null.
  static QQuickItem* songRow(QQuickItem* item, int id) {
    if (!item) return nullptr;
    if (item->objectName() == "track" && item->isVisible() &&
        item->property("displayId").toLongLong() == id)
      return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = songRow(child, id)) return found;
    }
    return nullptr;
  }
};

TEST_F(EditTagsRowActionTest, EditTagsOnARowThatIsNotSelectedOpensTheSheetForThatRow) {
  QWidget window;
  window.resize(1100, 660);
  PickCommands picks(controller());
  QtEditTagsSheet sheet(&window);
  TagEditCommands edits(controller(), picks, sheet);
  auto* host = new ReviewHost(controller().model(), ReviewHostPorts{&announcer_, nullptr}, &window);
  host->resize(window.size());
  controller().wire(host->actions());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const ReviewItem& first = readyRow("a.mp3", "Night Drive");
  const ReviewItem& second = readyRow("b.mp3", "Harbour Lights");
  controller().updateReviewModel();
  host->viewState().clickRow(first.id);
  QTest::qWait(50);

  QQuickItem* row = songRow(host->rootItem(), second.id);
  ASSERT_NE(row, nullptr);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(row);
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->actionInterface(), nullptr);
  iface->actionInterface()->doAction("Edit Tags\u2026");

  QDialog* box = sheet.openBox();
  ASSERT_NE(box, nullptr);
  auto* title = box->findChild<QLineEdit*>("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text().toStdString(), "Harbour Lights");
  EXPECT_EQ(host->viewState().selectedID(), first.id);
  box->reject();
}

}  // namespace
}  // namespace orv::test
