// The review window, made offscreen from hand-made rows, saved as PNG and
// checked for what a person reads in it; every row callback reached by a
// click.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QWindow>
#include <cmath>
#include <set>

#include "review_sample_rows.h"
#include "review_window_fixture.h"
#include "views/diff_line.h"
#include "views/note_clock.h"
#include "views/review_fonts.h"
#include "views/review_list_model.h"

namespace orv::test {
namespace {

// The song rows shown, by display id.
std::map<std::int64_t, QQuickItem*> tracks(ReviewWindow& window) {
  std::map<std::int64_t, QQuickItem*> out;
  for (QQuickItem* item : window.all("track")) {
    if (item->isVisible()) out[item->property("displayId").toLongLong()] = item;
  }
  return out;
}

QQuickItem* inside(QQuickItem* row, const char* name) {
  QList<QQuickItem*> found;
  ReviewWindow::collect(row, QString::fromLatin1(name), found);
  return found.isEmpty() ? nullptr : found.front();
}

QString roleText(QQuickItem* row, const char* role, const char* key) {
  // A role's value type, read by its property name as QML reads it.
  const QVariant value = row->property(role);
  const QMetaObject* meta = value.metaType().metaObject();
  const int index = meta ? meta->indexOfProperty(key) : -1;
  if (index < 0) return {};
  return meta->property(index).readOnGadget(value.constData()).toString();
}

int chosenWording(QQuickItem* row) {
  return inside(row, "diffLine")->property("chosen").toInt();
}

TEST(ReviewWindowTest, EveryKindOfRow) {
  ReviewWindow window(everyKindOfRow(), 1280, 1700);
  window.host.viewState().select(ReviewFilter::all);
  window.model.setScanStatus("Looking up 3 of 15: Northern Lights");
  window.model.setProgress(0.4);
  window.settle();

  // The chips' counts, the apply-all title and the strips.
  const char* counts[] = {"15", "3", "8", "2"};
  for (int i = 0; i < 4; ++i) {
    QQuickItem* chip = window.find(("chip" + std::to_string(i)).c_str());
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->property("count").toString(), counts[i]) << i;
    EXPECT_EQ(chip->property("selected").toBool(), i == 0);
  }
  EXPECT_EQ(window.find("applyAll")->property("title").toString(), "Apply all 5 confident");
  EXPECT_TRUE(window.find("progressStrip")->isVisible());
  EXPECT_FALSE(window.find("warningStrip")->isVisible());
  EXPECT_TRUE(window.find("progressBar")->isVisible());
  EXPECT_TRUE(window.find("spinner")->isVisible());
  EXPECT_EQ(window.find("legend")->property("text").toString().toStdString(),
            ReviewViewState::legendKeys);

  auto rows = tracks(window);
  ASSERT_EQ(rows.size(), 15u);
  struct Expect {
    std::int64_t id;
    const char* pill;
    const char* action;  // the primary control's label
    bool skip;           // the Skip button shows
  } expects[] = {
      {1, "Confident", "Apply", true},      {4, "Check fix", "Apply", true},
      {5, "Pick match", "Apply", true},     {6, "Your pick", "Apply", true},
      {7, "Confident", "Applied", false},   {8, "Skipped", "Unskip", false},
      {9, "Failed", "Dismiss", false},      {10, "Short clip?", "Dismiss", false},
      {11, "AcoustID hint", "Apply", true},
  };
  for (const Expect& e : expects) {
    QQuickItem* row = rows.at(e.id);
    EXPECT_EQ(roleText(row, "pill", "label"), e.pill) << e.id;
    EXPECT_EQ(roleText(row, "action", "label"), e.action) << e.id;
    EXPECT_EQ(inside(row, "skipButton")->isVisible(), e.skip) << e.id;
  }
  EXPECT_FALSE(roleText(rows.at(5), "action", "enabled") == "true") << "needs a pick first";
  // The markup title is shown as typed.
  EXPECT_EQ(inside(rows.at(15), "title")->property("text").toString(), "<b>Bold?</b> <img src=x>");
  EXPECT_EQ(inside(rows.at(15), "title")->property("textFormat").toInt(), 0 /* PlainText */);
  // So is the tool tip every view shares, which shows the same title.
  QQmlExpression sharedTip(qmlContext(window.host.rootItem()), window.host.rootItem(),
                           "ToolTip.toolTip.contentItem.textFormat");
  const QVariant tipFormat = sharedTip.evaluate();
  ASSERT_FALSE(sharedTip.hasError()) << sharedTip.error().toString().toStdString();
  ASSERT_TRUE(tipFormat.isValid());
  EXPECT_EQ(tipFormat.toInt(), 0 /* PlainText */);
  // The cover that replaces the file's own shows the file's small in the
  // corner; the store badge shows for the row whose hint has a link.
  EXPECT_TRUE(inside(rows.at(11), "cornerPicture")->isVisible());
  EXPECT_TRUE(inside(rows.at(11), "storeBadge")->isVisible());
  EXPECT_FALSE(inside(rows.at(4), "storeBadge")->isVisible());
  EXPECT_TRUE(inside(rows.at(4), "albumOverride")->isVisible());
  // The wording drawn is the one the fitting picks at the line's width;
  // at this width the long rows fall back to the summary of their labels.
  for (const auto& [id, row] : rows) {
    QQuickItem* line = inside(row, "diffLine");
    if (roleText(row, "change", "kind") != "changes") continue;
    const auto& d = *window.host.viewState().display(id);
    const auto measure = [](std::string_view text, bool italic) {
      return ReviewFonts::widthOf(text, ReviewFonts::make(11.5, 400, italic));
    };
    EXPECT_EQ(static_cast<std::size_t>(chosenWording(row)),
              DiffLine::chosen(DiffLine::content(d).candidates, line->width(), measure))
        << id;
  }
  EXPECT_EQ(chosenWording(rows.at(2)), 0);
  EXPECT_EQ(chosenWording(rows.at(14)), 3);
  EXPECT_EQ(inside(rows.at(14), "diffLine")->property("chosen").toInt(), 3);
  window.shot("every_kind_of_row_all");

  // Wide enough, the long row shows every value whole.
  window.host.resize(2400, 1700);
  window.settle();
  EXPECT_EQ(chosenWording(tracks(window).at(14)), 0);
  window.host.resize(1000, 1700);
  window.settle();
  EXPECT_EQ(chosenWording(tracks(window).at(2)), 3);
  window.shot("every_kind_of_row_narrow");
}

TEST(ReviewWindowTest, StripsShowOnlyWithTheirText) {
  ReviewWindow window(everyKindOfRow());
  EXPECT_FALSE(window.find("progressStrip")->isVisible());
  EXPECT_FALSE(window.find("warningStrip")->isVisible());
  window.model.setProgress(0.5);  // no status text: still no strip
  window.settle();
  EXPECT_FALSE(window.find("progressStrip")->isVisible());
  window.model.setJournalProblem("The undo history could not be opened: the disk is read-only.");
  window.model.setJournalAvailable(false);
  window.model.setScanStatus("Waiting for the connection");
  window.model.setProgress(std::nullopt);
  window.model.setIndeterminate(true);
  window.settle();
  EXPECT_TRUE(window.find("warningStrip")->isVisible());
  EXPECT_TRUE(window.find("progressStrip")->isVisible());
  EXPECT_TRUE(window.find("spinner")->isVisible());
  EXPECT_FALSE(window.find("progressBar")->isVisible());
  QQuickItem* applyAll = window.find("applyAll");
  EXPECT_EQ(applyAll->property("title").toString(), "Apply all confident");
  EXPECT_EQ(applyAll->property("tip").toString(),
            "Undo history unavailable - applying is disabled");
  EXPECT_EQ(window.find("undo")->property("tip").toString(),
            "Undo history unavailable - applying is disabled");
  window.shot("strips");
}

TEST(ReviewWindowTest, TheNoteTurnsInWholeStepsWhileWorkGoesOnAndRestsAfter) {
  ReviewWindow window(everyKindOfRow());
  window.model.setScanStatus("Looking up 3 of 15: Northern Lights");
  window.model.setIndeterminate(true);
  QQuickItem* note = window.find("note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->rotation(), 0);
  // Every angle the note shows, until it has shown three.
  std::set<double> angles;
  QElapsedTimer clock;
  clock.start();
  while (angles.size() < 3 && clock.elapsed() < 10000) {
    QTest::qWait(10);
    angles.insert(note->rotation());
  }
  EXPECT_EQ(angles.size(), 3u);
  const double step = 360.0 / NoteClock::steps;
  for (double angle : angles) EXPECT_DOUBLE_EQ(std::fmod(angle, step), 0) << angle;
  window.model.setScanStatus(std::nullopt);
  EXPECT_EQ(note->rotation(), 0);
}

TEST(ReviewWindowTest, TheTabChipsStayThroughAPushAndShowItsCounts) {
  ReviewWindow window(everyKindOfRow());
  QPointer<QQuickItem> chip = window.find("chip0");
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->property("count").toString(), "15");
  auto rows = everyKindOfRow();
  rows.pop_back();
  window.model.setDisplays(std::move(rows));
  window.settle();
  ASSERT_TRUE(chip);  // the same chip, not one made anew
  EXPECT_EQ(chip->property("count").toString(), "14");
}

TEST(ReviewWindowTest, EmptyListPerTab) {
  ReviewWindow window;
  const char* messages[] = {"Drag audio files here, or click Add Music / Scan above",
                            "All caught up - nothing left to review", "No confident matches",
                            "No failed matches"};
  for (int tab = 0; tab < 4; ++tab) {
    window.host.viewState().selectTab(tab);
    window.settle();
    EXPECT_TRUE(window.find("emptyState")->isVisible());
    EXPECT_EQ(window.find("emptyMessage")->property("text").toString(), messages[tab]);
    EXPECT_EQ(window.find("chip" + QByteArray::number(tab))->property("count").toString(), "0");
  }
  window.host.viewState().selectTab(1);
  window.settle();
  EXPECT_EQ(window.find("legend")->property("text").toString(),
            "All caught up - nothing left to review");
  window.shot("empty_to_review");
}

// A small screen's maximized window gives the list less than its usual
// height: the empty list's message still shows whole above the key legend.
TEST(ReviewWindowTest, TheEmptyListsMessageShowsWholeOnAShortList) {
  for (const int height : {660, 360, 300}) {
    ReviewWindow window({}, 940, height);
    const QQuickItem* message = window.find("emptyMessage");
    const QQuickItem* legend = window.find("legendBar");
    const QQuickItem* tabs = window.find("tabStrip");
    ASSERT_TRUE(message && legend && tabs);
    const QRectF shown = message->mapRectToScene(message->boundingRect());
    EXPECT_LE(shown.bottom(), legend->mapToScene(QPointF(0, 0)).y()) << height;
    EXPECT_GE(shown.top(), tabs->mapToScene(QPointF(0, tabs->height())).y()) << height;
    if (height == 660) window.shot("empty_tall");
    if (height == 300) window.shot("empty_short");
  }
}

TEST(ReviewWindowTest, EveryRowCallbackByClick) {
  ReviewWindow window(everyKindOfRow(), 1280, 1700);
  window.host.viewState().select(ReviewFilter::all);
  window.settle();
  auto rows = tracks(window);
  window.calls.clear();

  window.click(inside(rows.at(1), "primaryButton"));
  window.click(inside(rows.at(1), "skipButton"));
  window.click(inside(rows.at(8), "primaryButton"));
  window.click(inside(rows.at(9), "primaryButton"));  // Dismiss is the skip action
  window.click(inside(rows.at(5), "primaryButton"));  // disabled: nothing
  window.click(inside(rows.at(4), "albumOverride"));
  window.click(inside(rows.at(4), "compilationOverride"));
  window.click(inside(rows.at(4), "editButton"));
  window.click(inside(rows.at(11), "storeBadge"));
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"apply 1", "skip 1", "unskip 8", "skip 9", "albumOverride 4",
                                      "compilationOverride 4", "editTags 4"}));
  EXPECT_EQ(window.links.opened,
            (std::vector<std::string>{"https://music.example.com/song/heatwave"}));
  // A link the desktop does not open is handed on, to be told to the user.
  QSignalSpy notOpened(&window.host, &ReviewHost::linkDidNotOpen);
  window.links.opens = false;
  window.click(inside(rows.at(11), "storeBadge"));
  ASSERT_EQ(notOpened.size(), 1);
  EXPECT_EQ(notOpened[0][0].toString(), "https://music.example.com/song/heatwave");
  window.links.opens = true;

  // The match picker: a real menu of the candidates, the one in force
  // checked; choosing one picks its index.
  window.calls.clear();
  window.click(inside(rows.at(5), "pickerButton"));
  QMenu* menu = window.host.openMenu();
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  for (QAction* a : menu->actions()) entries << a->text() + (a->isChecked() ? " *" : "");
  EXPECT_EQ(entries, (QStringList{"Signals · 2004 *", "Signals (Remastered) · 2015",
                                  "Live at the Hall · 2008"}));
  menu->actions()[2]->trigger();
  menu->close();
  window.settle();
  // Labels with "&" stay as typed.
  window.click(inside(rows.at(15), "pickerButton"));
  ASSERT_NE(window.host.openMenu(), nullptr);
  EXPECT_EQ(window.host.openMenu()->actions()[0]->iconText(), "A&B · 2010");
  window.host.openMenu()->close();

  // The context menu: the row's entries; no Music command on Linux.
  window.click(rows.at(4), Qt::RightButton);
  menu = window.host.openMenu();
  ASSERT_NE(menu, nullptr);
  entries.clear();
  for (QAction* a : menu->actions()) entries << a->text();
  EXPECT_EQ(entries, (QStringList{"Edit Tags…", "Choose Cover…", "Show in File Manager"}));
  menu->actions()[1]->trigger();
  menu->close();
  window.click(rows.at(7), Qt::RightButton);  // applied: only what needs no editing
  entries.clear();
  for (QAction* a : window.host.openMenu()->actions()) entries << a->text();
  EXPECT_EQ(entries, (QStringList{"Show in File Manager"}));
  window.host.openMenu()->actions()[0]->trigger();
  window.host.openMenu()->close();
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"pick 5 2", "chooseCover 4", "openInFinder 7"}));

  // A picture dropped on a cover.
  window.calls.clear();
  QQuickItem* cover = inside(rows.at(4), "cover");
  const QPoint at = cover->mapToScene(QPointF(22, 22)).toPoint();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/pictures/front.jpg")});
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.host.quick(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.host.quick(), &move);
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.host.quick(), &drop);
  window.settle();
  EXPECT_EQ(window.calls, (std::vector<std::string>{"coverDropped 4 /pictures/front.jpg"}));

  // A row click selects; the header commands.
  window.calls.clear();
  window.click(inside(rows.at(6), "title"));
  EXPECT_EQ(window.host.viewState().selectedID(), 6);
  for (const char* name : {"addMusic", "scan", "undo", "clear", "applyAll"}) {
    window.click(window.find(name));
  }
  EXPECT_EQ(window.calls, (std::vector<std::string>{"selectRow 6", "addMusic", "scan", "clear",
                                                    "applyAllConfident"}));
  EXPECT_FALSE(window.find("syncToMusic")->isVisible());
}

TEST(ReviewWindowTest, KeysReachTheViewState) {
  ReviewWindow window(everyKindOfRow());
  window.host.quick()->setFocus();
  window.calls.clear();
  QTest::keyClick(window.host.quick(), Qt::Key_Down);
  QTest::keyClick(window.host.quick(), 'x');
  QTest::keyClick(window.host.quick(), '1');
  window.settle();
  EXPECT_EQ(window.host.viewState().activeTab(), ReviewFilter::all);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"selectRow 4", "skip 4"}));
  EXPECT_EQ(window.announcer.said, (std::vector<std::string>{"Summer Rain, Check fix"}));
}

TEST(ReviewWindowTest, TheContextMenuOpensFromTheKeyboardAtTheSelectedRow) {
  ReviewWindow window(everyKindOfRow());
  window.host.viewState().select(ReviewFilter::all);
  window.host.quick()->setFocus();
  window.settle();
  // Nothing selected: the keys open nothing.
  window.host.viewState().setSelectedID(std::nullopt);
  QTest::keyClick(window.host.quick(), Qt::Key_Menu);
  EXPECT_EQ(window.host.openMenu(), nullptr);

  window.host.viewState().clickRow(4);
  window.settle();
  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Press press :
       {Press{Qt::Key_Menu, Qt::NoModifier}, Press{Qt::Key_F10, Qt::ShiftModifier}}) {
    QTest::keyClick(window.host.quick(), press.key, press.modifiers);
    window.settle();
    QMenu* menu = window.host.openMenu();
    ASSERT_NE(menu, nullptr) << press.key;
    QStringList entries;
    for (QAction* a : menu->actions()) entries << a->text();
    EXPECT_EQ(entries, (QStringList{"Edit Tags…", "Choose Cover…", "Show in File Manager"}));
    // At the row, not at the pointer.
    QQuickItem* row = tracks(window).at(4);
    const QRectF place = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
    const QPoint at = window.host.quick()->mapFromGlobal(menu->pos());
    EXPECT_GE(at.y(), place.top() - 2) << press.key;
    EXPECT_LE(at.y(), place.bottom() + 2) << press.key;
    menu->close();
    window.settle();
  }
  // F10 alone is not the menu's key.
  QTest::keyClick(window.host.quick(), Qt::Key_F10);
  window.settle();
  EXPECT_EQ(window.host.openMenu(), nullptr);
}

// A file manager that offers to move its file only would remove it once told
// that it was moved: a drop on the window or on a row's cover is taken as a
// copy, while dragged and when dropped, even with Shift held (which asks for
// a move). The events come as the window system sends them, to the window.
TEST(ReviewWindowTest, DropsAreTakenAsCopiesWhenTheSourceOffersOnlyAMove) {
  ReviewWindow window(everyKindOfRow(), 1280, 1700);
  window.host.viewState().select(ReviewFilter::all);
  window.settle();
  QQuickItem* cover = inside(tracks(window).at(4), "cover");
  ASSERT_NE(cover, nullptr);
  QWindow* screenWindow = window.host.windowHandle();
  ASSERT_NE(screenWindow, nullptr);
  window.calls.clear();
  struct Place {
    const char* name;
    QPoint at;
  };
  for (const Place& place : {Place{"window", QPoint(500, 120)},
                             Place{"cover", cover->mapToScene(QPointF(22, 22)).toPoint()}}) {
    SCOPED_TRACE(place.name);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/music/a song.mp3")});
    QDragEnterEvent enter(place.at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(screenWindow, &enter);
    QDragMoveEvent move(place.at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(screenWindow, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(place.at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(screenWindow, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  }
  window.settle();
  EXPECT_EQ(window.calls, (std::vector<std::string>{"dropFiles /music/a song.mp3",
                                                    "dropFiles /music/a song.mp3"}));
}

// Links dropped through the window's views, on the window or on a picture
// that would be a row's cover: a link of this computer gives its path; a link
// to another computer's file or whose path holds a NUL byte reaches the list
// as its text, which tells it as not added, and never becomes a cover.
TEST(ReviewWindowTest, DroppedLinksThatNameNoFileOfThisComputerReachTheListAsLinks) {
  ReviewWindow window(everyKindOfRow(), 1280, 1700);
  window.host.viewState().select(ReviewFilter::all);
  window.settle();
  QQuickItem* cover = inside(tracks(window).at(4), "cover");
  ASSERT_NE(cover, nullptr);
  QWindow* screenWindow = window.host.windowHandle();
  ASSERT_NE(screenWindow, nullptr);
  for (const QPoint at : {QPoint(500, 120), cover->mapToScene(QPointF(22, 22)).toPoint()}) {
    for (const char* link : {"file://localhost/music/a%20song.mp3", "file://server/share/Cover.png",
                             "file:///music/a.mp3%00/Cover.png"}) {
      SCOPED_TRACE(link);
      window.calls.clear();
      QMimeData mime;
      mime.setUrls({QUrl::fromEncoded(link)});
      QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(screenWindow, &enter);
      QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(screenWindow, &move);
      QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(screenWindow, &drop);
      EXPECT_TRUE(drop.isAccepted());
      window.settle();
      const std::string expected = link[7] == 'l' ? "/music/a song.mp3" : link;
      EXPECT_EQ(window.calls, std::vector<std::string>{"dropFiles " + expected});
    }
  }
}

TEST(ReviewWindowTest, TheDropOutlineLightsOnlyForFileLinks) {
  ReviewWindow window(everyKindOfRow());
  QQuickItem* outline = window.find("dropOutline");
  ASSERT_NE(outline, nullptr);
  const QPoint at(500, 120);
  auto drag = [&](const QList<QUrl>& links) {
    QMimeData mime;
    mime.setUrls(links);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.host.quick(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.host.quick(), &move);
    window.settle();
    const bool lit = outline->isVisible();
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window.host.quick(), &leave);
    window.settle();
    EXPECT_FALSE(outline->isVisible()) << "gone when the drag leaves";
    return lit;
  };
  EXPECT_FALSE(drag({QUrl("https://example.com/song.mp3")}));
  EXPECT_TRUE(drag({QUrl::fromLocalFile("/music/song.mp3")}));
  EXPECT_TRUE(drag({QUrl("https://example.com/a"), QUrl::fromLocalFile("/music/song.mp3")}));
}

}  // namespace
}  // namespace orv::test
