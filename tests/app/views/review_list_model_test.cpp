// The list model turns every push into a diff by row id.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QSignalSpy>

#include "review_sample_rows.h"
#include "review_window_fixture.h"
#include "views/review_list_model.h"
#include "views/thumbnail_store.h"

namespace orv::test {
namespace {

// Albums of `perAlbum` songs each, ids from 1, all in the All tab.
std::vector<ReviewDisplay> albums(int count, int perAlbum) {
  std::vector<ReviewDisplay> rows;
  std::int64_t id = 1;
  for (int a = 0; a < count; ++a) {
    for (int s = 0; s < perAlbum; ++s, ++id) {
      rows.push_back(albumSong(id, "Song " + std::to_string(id), "Album " + std::to_string(a),
                               "Artist " + std::to_string(a), "1"));
    }
  }
  return rows;
}

struct ModelRig {
  explicit ModelRig(std::vector<ReviewDisplay> rows)
      : model(std::move(rows)),
        state(model, actions, announcer),
        list(model, state, thumbnails),
        tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal),
        reset(&list, &QAbstractItemModel::modelReset),
        removed(&list, &QAbstractItemModel::rowsRemoved),
        inserted(&list, &QAbstractItemModel::rowsInserted),
        changed(&list, &QAbstractItemModel::dataChanged) {}
  void clearSpies() {
    reset.clear();
    removed.clear();
    inserted.clear();
    changed.clear();
  }
  ReviewModel model;
  ReviewActions actions;
  RecordingAnnouncer announcer;
  ReviewViewState state;
  ThumbnailStore thumbnails;
  ReviewListModel list;
  QAbstractItemModelTester tester;
  QSignalSpy reset, removed, inserted, changed;
};

TEST(ReviewListModelTest, PushesBecomeDiffs) {
  ModelRig rig(albums(3, 2));  // 3 headers + 6 songs
  ASSERT_EQ(rig.list.rowCount(), 9);
  EXPECT_EQ(rig.list.data(rig.list.index(0), ReviewListModel::RowKeyRole).toString().left(2), "h:");
  EXPECT_FALSE(rig.list.flags(rig.list.index(0)) & Qt::ItemIsSelectable);
  EXPECT_TRUE(rig.list.flags(rig.list.index(1)) & Qt::ItemIsSelectable);

  // The same list again: nothing at all.
  rig.model.setDisplays(albums(3, 2));
  EXPECT_EQ(rig.changed.count() + rig.removed.count() + rig.inserted.count() + rig.reset.count(),
            0);

  // One changed field: one dataChanged on that row with the roles it moves.
  std::vector<ReviewDisplay> rows = albums(3, 2);
  rows[2].title = "Renamed";
  rig.model.setDisplays(rows);
  ASSERT_EQ(rig.changed.count(), 1);
  EXPECT_EQ(rig.changed[0][0].value<QModelIndex>().row(), 4);
  EXPECT_EQ(rig.changed[0][2].value<QList<int>>(), (QList<int>{ReviewListModel::TitleRole}));
  EXPECT_EQ(rig.reset.count(), 0);

  // A changed change value moves only the change line.
  rig.clearSpies();
  rows[2].changes[0].newValue = "9";
  rig.model.setDisplays(rows);
  ASSERT_EQ(rig.changed.count(), 1);
  EXPECT_EQ(rig.changed[0][2].value<QList<int>>(), (QList<int>{ReviewListModel::ChangeRole}));

  // A removed album: one removal of its header and songs, no reset.
  rig.clearSpies();
  rows.erase(rows.begin() + 2, rows.begin() + 4);
  rig.model.setDisplays(rows);
  ASSERT_EQ(rig.removed.count(), 1);
  EXPECT_EQ(rig.removed[0][1].toInt(), 3);
  EXPECT_EQ(rig.removed[0][2].toInt(), 5);
  EXPECT_EQ(rig.inserted.count() + rig.reset.count() + rig.changed.count(), 0);

  // An album added in the middle: one insertion.
  rig.clearSpies();
  std::vector<ReviewDisplay> more = albums(1, 2);
  for (ReviewDisplay& d : more) {
    d.id += 100;
    d.groupKey = "new";
    d.groupTitle = "New";
  }
  rows.insert(rows.begin() + 2, more.begin(), more.end());
  rig.model.setDisplays(rows);
  ASSERT_EQ(rig.inserted.count(), 1);
  EXPECT_EQ(rig.inserted[0][1].toInt(), 3);
  EXPECT_EQ(rig.inserted[0][2].toInt(), 5);
  EXPECT_EQ(rig.removed.count() + rig.reset.count(), 0);

  // Songs that swap places: the only case that resets.
  rig.clearSpies();
  std::swap(rows[0], rows[1]);
  rig.model.setDisplays(rows);
  EXPECT_EQ(rig.reset.count(), 1);

  // A song leaving its album's group (the album keeps one song, so no
  // header): the header goes and the other song's album mark changes.
  rig.clearSpies();
  rows = albums(2, 2);
  rig.model.setDisplays(rows);
  rig.clearSpies();
  rows.erase(rows.begin() + 3);
  rig.model.setDisplays(rows);
  EXPECT_EQ(rig.reset.count(), 0);
  ASSERT_EQ(rig.changed.count(), 1);
  EXPECT_EQ(rig.changed[0][2].value<QList<int>>(), (QList<int>{ReviewListModel::InAlbumRole}));
}

TEST(ReviewListModelTest, ChangedRolesCoverEveryField) {
  // Any single field changed is reported by at least one role, and every
  // reported role does change.
  const ReviewDisplay base = everyKindOfRow()[3];
  std::vector<std::pair<const char*, ReviewDisplay>> variants;
  auto variant = [&](const char* name, auto edit) {
    ReviewDisplay d = base;
    edit(d);
    variants.emplace_back(name, d);
  };
  variant("state", [](ReviewDisplay& d) { d.state = ReviewMatchState::failed; });
  variant("artist", [](ReviewDisplay& d) { d.artist = "Other"; });
  variant("album", [](ReviewDisplay& d) { d.album = "Other"; });
  variant("candidates", [](ReviewDisplay& d) { d.candidates.pop_back(); });
  variant("pickedIndex", [](ReviewDisplay& d) { d.pickedIndex = 1; });
  variant("canApply", [](ReviewDisplay& d) { d.canApply = false; });
  variant("percent", [](ReviewDisplay& d) { d.confidencePercent = 50; });
  variant("applied", [](ReviewDisplay& d) { d.isApplied = true; });
  variant("badge", [](ReviewDisplay& d) { d.sourceBadge = "x"; });
  variant("cover", [](ReviewDisplay& d) { d.artworkKey = "k"; });
  variant("coverNote",
          [](ReviewDisplay& d) { d.coverNote = ReviewMatchState::ChangesCoverNote::noAnswer; });
  variant("skipped", [](ReviewDisplay& d) { d.isSkipped = true; });
  for (const auto& [name, d] : variants) {
    EXPECT_FALSE(ReviewListModel::changedTrackRoles(base, d).isEmpty()) << name;
  }
  // A field no role shows changes nothing the list draws.
  ReviewDisplay quiet = base;
  quiet.groupArtist = "Someone";
  EXPECT_TRUE(ReviewListModel::changedTrackRoles(base, quiet).isEmpty());
}

TEST(ReviewListModelTest, SelectionAndScrollSurviveAPushAt10000Rows) {
  ReviewWindow window(albums(2000, 4));  // 2,000 headers and 8,000 songs
  ASSERT_EQ(window.host.rows().rowCount(), 10000);
  window.host.quick()->setFocus();
  QTest::keyClick(window.host.quick(), Qt::Key_End);
  window.settle();
  EXPECT_EQ(window.host.viewState().selectedID(), 8000);
  auto* list = window.find("list");
  ASSERT_NE(list, nullptr);
  const double y = list->property("contentY").toDouble();
  EXPECT_GT(y, 100000);

  std::vector<ReviewDisplay> rows = window.model.displays().copies();
  rows[5].title = "Changed";
  rows.erase(rows.begin() + 10, rows.begin() + 14);  // an album above the view
  QSignalSpy reset(&window.host.rows(), &QAbstractItemModel::modelReset);
  window.model.setDisplays(rows);
  window.settle();
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(window.host.viewState().selectedID(), 8000);
  EXPECT_TRUE(window.host.rows()
                  .data(window.host.rows().index(window.host.rows().rowOfDisplay(8000)),
                        ReviewListModel::SelectedRole)
                  .toBool());
  // The view stays at the end of the list: it moved up by the five rows
  // removed above it at most, and did not jump to the top.
  EXPECT_GT(list->property("contentY").toDouble(), y - 5 * 100);
  window.shot("ten_thousand_rows_end");
}

}  // namespace
}  // namespace orv::test
