// The view state and the key map, driven without a window.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <QSignalSpy>

#include "review_sample_rows.h"
#include "review_window_fixture.h"

namespace orv::test {
namespace {

ReviewDisplay row(std::int64_t id, ReviewMatchState state, bool needsReview = false) {
  ReviewDisplay d = song(id, "Song " + std::to_string(id), "Artist", std::nullopt, state);
  d.needsReview = needsReview;
  return d;
}

struct StateRig {
  explicit StateRig(std::vector<ReviewDisplay> displays)
      : model(std::move(displays)), state(model, actions, announcer) {
    record(actions, calls);
  }
  bool key(int k, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return state.handleKey(k, m, text);
  }
  bool type(const char* text, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return state.handleKey(0, m, QString::fromUtf8(text));
  }
  ReviewModel model;
  ReviewActions actions;
  RecordingAnnouncer announcer;
  ReviewViewState state;
  std::vector<std::string> calls;
};

TEST(ReviewViewStateTest, InitialTabAndCounts) {
  using S = ReviewMatchState;
  struct Case {
    std::vector<ReviewDisplay> rows;
    ReviewFilter tab;
  } cases[] = {
      {{}, ReviewFilter::all},
      {{row(1, S::confident)}, ReviewFilter::all},
      {{row(1, S::confident), row(2, S::pickMatch, true)}, ReviewFilter::toReview},
      // A failed row that needs review counts under Failed, not To review.
      {{row(1, S::failed, true), row(2, S::possiblyNonMusic, true)}, ReviewFilter::all},
  };
  for (const Case& c : cases) {
    StateRig rig(c.rows);
    EXPECT_EQ(rig.state.activeTab(), c.tab) << c.rows.size();
  }

  std::vector<ReviewDisplay> rows = {row(1, S::confident), row(2, S::confident),
                                     row(3, S::failed, true), row(4, S::possiblyNonMusic),
                                     row(5, S::pickMatch, true)};
  rows[1].isAlreadyTagged = true;  // not under Confident
  rows[0].eligibleForGlobalApplyAll = true;
  const auto counts = ReviewViewState::countsOf(ReviewDisplayList::of(rows));
  EXPECT_EQ(counts, (ReviewViewState::Counts{5, 1, 1, 2, 1}));
  EXPECT_EQ(ReviewViewState::countsOf({}), ReviewViewState::Counts{});
}

TEST(ReviewViewStateTest, TabChangeKeepsOrReseedsTheSelection) {
  using S = ReviewMatchState;
  // 1, 3 confident; 2 to review; 4 failed.
  StateRig rig(
      {row(1, S::confident), row(2, S::pickMatch, true), row(3, S::confident), row(4, S::failed)});
  ASSERT_EQ(rig.state.activeTab(), ReviewFilter::toReview);
  QSignalSpy scrolls(&rig.state, &ReviewViewState::scrollRequested);

  rig.state.clickRow(2);
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"selectRow 2"}));
  rig.state.clickRow(2);  // the selected row again: nothing
  EXPECT_EQ(rig.calls.size(), 1u);
  EXPECT_EQ(scrolls.count(), 0) << "a click does not scroll";

  rig.state.select(ReviewFilter::all);  // 2 is listed there: kept, no scroll
  EXPECT_EQ(rig.state.selectedID(), 2);
  EXPECT_EQ(scrolls.count(), 0);

  rig.state.select(ReviewFilter::confident);  // not there: first song of the tab
  EXPECT_EQ(rig.state.selectedID(), 1);
  EXPECT_EQ(rig.state.scrollTarget(), 1);
  ASSERT_EQ(scrolls.count(), 1);
  EXPECT_EQ(scrolls[0][0].toLongLong(), 1);
  EXPECT_EQ(rig.calls.back(), "selectRow 1");

  // A push that drops the selected row keeps its id; keys still act on it
  // while a display has it.
  rig.model.setDisplays({row(2, S::pickMatch, true), row(4, S::failed)});
  EXPECT_EQ(rig.state.selectedID(), 1);
  EXPECT_EQ(rig.state.selectedDisplay(), nullptr);

  rig.state.select(ReviewFilter::confident);  // already active: nothing
  rig.state.select(ReviewFilter::toReview);
  EXPECT_EQ(rig.state.selectedID(), 2);
  rig.model.setDisplays(ReviewDisplayList());
  rig.state.select(ReviewFilter::failed);  // no songs: cleared
  EXPECT_EQ(rig.state.selectedID(), std::nullopt);
  EXPECT_EQ(rig.state.scrollTarget(), std::nullopt);
}

TEST(ReviewViewStateTest, KeyTable) {
  using S = ReviewMatchState;
  std::vector<ReviewDisplay> rows = {row(1, S::confident), row(2, S::confident),
                                     row(3, S::confident)};
  rows[0].canApply = true;
  rows[1].isSkipped = true;
  rows[2].isApplied = true;
  for (ReviewDisplay& d : rows) d.candidates = {{0, "A"}, {1, "B"}, {2, "C"}};
  rows[0].pickedIndex = 2;

  struct Step {
    int key;
    const char* text;
    Qt::KeyboardModifiers modifiers;
    bool handled;
    std::optional<std::int64_t> selected;
    std::vector<std::string> calls;  // callbacks this press made, besides selectRow
  };
  const auto none = Qt::NoModifier;
  const Step steps[] = {
      {Qt::Key_Return, "\r", none, true, std::nullopt, {}},  // nothing selected
      {Qt::Key_Up, "", none, true, 1, {}},                   // no selection: the first
      {Qt::Key_Up, "", none, true, 1, {}},                   // stays at the top
      {Qt::Key_Return, "\r", none, true, 1, {"apply 1"}},
      {0, "]", none, true, 1, {"pick 1 0"}},  // wraps from the last candidate
      {0, "[", none, true, 1, {"pick 1 1"}},
      {Qt::Key_Down, "", Qt::ShiftModifier, true, 2, {}},
      {Qt::Key_Return, "\r", none, true, 2, {"unskip 2"}},
      {0, "x", none, true, 2, {"skip 2"}},  // skipped again
      {0, "e", none, true, 2, {}},          // a skipped row cannot be edited
      {Qt::Key_Down, "", Qt::ControlModifier, true, 3, {}},
      {Qt::Key_Down, "", none, true, 3, {}},  // stays at the bottom
      {Qt::Key_Return, "\r", none, true, 3, {}},
      {0, "x", none, true, 3, {}},  // applied: nothing
      {0, "g", none, true, 1, {}},
      {0, "G", Qt::ShiftModifier, true, 3, {}},
      {Qt::Key_Home, "", none, true, 1, {}},
      {Qt::Key_End, "", none, true, 3, {}},
      {0, "k", none, true, 2, {}},
      {0, "j", none, true, 3, {}},
      {0, "J", Qt::ShiftModifier, false, 3, {}},
      {Qt::Key_J, "j", Qt::ControlModifier, false, 3, {}},
      {Qt::Key_K, "k", Qt::MetaModifier, false, 3, {}},
      {Qt::Key_1, "1", Qt::AltModifier, false, 3, {}},
      {0, "q", none, false, 3, {}},
  };
  StateRig rig(rows);
  for (const Step& step : steps) {
    rig.calls.clear();
    EXPECT_EQ(rig.key(step.key, QString::fromUtf8(step.text), step.modifiers), step.handled)
        << step.key << " " << step.text;
    EXPECT_EQ(rig.state.selectedID(), step.selected) << step.key << " " << step.text;
    std::erase_if(rig.calls, [](const std::string& c) { return c.starts_with("selectRow"); });
    EXPECT_EQ(rig.calls, step.calls) << step.key << " " << step.text;
  }
}

TEST(ReviewViewStateTest, MovesAnnounceAndScrollOnlyOnChange) {
  using S = ReviewMatchState;
  std::vector<ReviewDisplay> rows = {row(1, S::confident), row(2, S::failed)};
  StateRig rig(rows);
  QSignalSpy scrolls(&rig.state, &ReviewViewState::scrollRequested);
  rig.state.clickRow(1);
  rig.calls.clear();
  rig.key(Qt::Key_Up);  // the clicked first row becomes the scroll target
  EXPECT_EQ(scrolls.count(), 1);
  EXPECT_TRUE(rig.calls.empty()) << "the selection did not change";
  rig.key(Qt::Key_Up);  // again: no scroll, no selection callback, announced again
  EXPECT_EQ(scrolls.count(), 1);
  EXPECT_EQ(rig.announcer.said,
            (std::vector<std::string>{"Song 1, Confident", "Song 1, Confident"}));
  rig.key(Qt::Key_Down);
  EXPECT_EQ(rig.announcer.said.back(), "Song 2, Failed");
  rig.key(Qt::Key_Return);  // a failed row's primary action is Skip (Dismiss)
  EXPECT_EQ(rig.calls.back(), "skip 2");
  // The bracket keys and tab keys announce nothing.
  const auto said = rig.announcer.said.size();
  rig.type("]");
  rig.type("3");
  EXPECT_EQ(rig.announcer.said.size(), said);
}

TEST(ReviewViewStateTest, EmptyListsAndTabKeys) {
  StateRig rig({});
  for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_Return}) {
    EXPECT_TRUE(rig.key(key));
  }
  EXPECT_TRUE(rig.type("x"));
  EXPECT_TRUE(rig.type("]"));
  EXPECT_EQ(rig.state.selectedID(), std::nullopt);
  EXPECT_TRUE(rig.announcer.said.empty());
  EXPECT_TRUE(rig.calls.empty());
  // The legend on an empty All tab and an empty To review tab.
  EXPECT_EQ(rig.state.legendText().toStdString(), ReviewViewState::legendKeys);
  EXPECT_EQ(ReviewViewState::legendKeys.size(), 128u) << "bytes of UTF-8";
  EXPECT_TRUE(rig.type("2"));
  EXPECT_EQ(rig.state.activeTab(), ReviewFilter::toReview);
  EXPECT_EQ(rig.state.legendText(), "All caught up - nothing left to review");
  EXPECT_EQ(rig.state.legendSpoken(), "All caught up - nothing left to review");
  EXPECT_TRUE(rig.type("4"));
  EXPECT_EQ(rig.state.activeTab(), ReviewFilter::failed);
  EXPECT_EQ(rig.state.legendSpoken().toStdString(), ReviewViewState::legendKeysSpoken);
}

TEST(ReviewViewStateTest, Drops) {
  using S = ReviewMatchState;
  std::vector<ReviewDisplay> rows = {row(1, S::confident), row(2, S::confident)};
  rows[1].isApplied = true;
  StateRig rig(rows);
  const QUrl picture = QUrl::fromLocalFile("/music/Cover.PNG");
  const QUrl song = QUrl::fromLocalFile("/music/a song.mp3");
  const QUrl web("https://example.com/x.png");
  // Names as their bytes: "café" written in Latin-1, and a name with a "%".
  const QUrl latin1 = QUrl::fromEncoded("file:///music/caf%E9.mp3");
  const QUrl percent = QUrl::fromLocalFile("/music/100%.mp3");

  EXPECT_TRUE(rig.state.dropOnCover(1, QList<QUrl>{picture, web}));
  EXPECT_TRUE(rig.state.dropOnCover(2, QList<QUrl>{picture}));  // applied: added as music
  EXPECT_TRUE(rig.state.dropOnCover(1, QList<QUrl>{picture, picture}));
  EXPECT_TRUE(rig.state.dropOnCover(1, QList<QUrl>{song}));
  EXPECT_FALSE(rig.state.dropOnCover(1, QList<QUrl>{web}));
  EXPECT_FALSE(rig.state.dropOnWindow(QList<QUrl>{web}));
  EXPECT_TRUE(rig.state.dropOnWindow(QList<QUrl>{web, song}));
  EXPECT_TRUE(rig.state.dropOnWindow(QList<QUrl>{latin1, percent}));
  EXPECT_EQ(rig.calls, (std::vector<std::string>{
                           "coverDropped 1 /music/Cover.PNG",
                           "dropFiles /music/Cover.PNG",
                           "dropFiles /music/Cover.PNG /music/Cover.PNG",
                           "dropFiles /music/a song.mp3",
                           "dropFiles /music/a song.mp3",
                           "dropFiles /music/caf\xe9.mp3 /music/100%.mp3",
                       }));
}

// A link of this computer ("localhost" or its own name) is its path; a link
// to another computer's file, or whose path holds a NUL byte, is handed on as
// its text, to be told as not added, and never becomes a cover.
TEST(ReviewViewStateTest, DropsOfLinksThatNameNoFileOfThisComputer) {
  char name[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  const QByteArray host = QByteArray(name).toUpper();
  struct Case {
    QByteArray link;
    std::string dropped;  // what the list is given
  };
  const Case cases[] = {
      {"file://localhost/music/a%20song.mp3", "/music/a song.mp3"},
      {"file://" + host + "/music/caf%E9.mp3", "/music/caf\xe9.mp3"},
      {"file://server/share/song.mp3", "file://server/share/song.mp3"},
      {"file:///music/Nordlys.mp3%00/Tidal.flac", "file:///music/Nordlys.mp3%00/Tidal.flac"},
      {"file://server/share/Cover.png", "file://server/share/Cover.png"},
      {"file:///music/a.mp3%00/Cover.png", "file:///music/a.mp3%00/Cover.png"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.link.toStdString());
    StateRig rig({row(1, ReviewMatchState::confident)});
    const QList<QUrl> links{QUrl::fromEncoded(k.link)};
    EXPECT_TRUE(rig.state.dropOnWindow(links));
    EXPECT_TRUE(rig.state.dropOnCover(1, links));
    EXPECT_EQ(rig.calls, std::vector<std::string>(2, "dropFiles " + k.dropped));
  }
}

TEST(ReviewViewStateTest, GroupActionsAndConsolidateWithoutKey) {
  StateRig rig({});
  rig.actions.applyGroup(QVariant(), QVariant());
  rig.actions.applyGroup(QString("k"), QVariantList{7, 8});
  rig.actions.consolidate(QVariant());  // no key: nothing
  rig.actions.consolidate(QString("k"));
  EXPECT_EQ(rig.calls,
            (std::vector<std::string>{"applyGroup (none)", "applyGroup k 7 8", "consolidate k"}));
}

}  // namespace
}  // namespace orv::test
