// The road of songs through the controller: added, looked up in file order,
// turned into ready, failed or waiting rows; Clear in the middle of a run;
// a run that loses the music database or the network and comes back.

#include <sys/stat.h>

#include <QMimeData>
#include <QTest>
#include <QWindow>
#include <thread>

#include "controller_fixture.h"
#include "testlib/permission_bound.h"
#include "views/file_link.h"
#include "views/review_actions.h"
#include "views/review_host.h"

namespace orv::test {
namespace {

using Status = ReviewItem::Status;

TEST_F(ControllerTest, SongsBecomeReadyOrFailedInFileOrderWithTheDoneLine) {
  auto a = song("a.mp3");
  auto b = song("b.mp3");
  auto c = song("c.mp3");
  auto d = song("d.mp3");
  lookups_.songs[b] = {Answer::unsure};
  lookups_.songs[c] = {Answer::nothing};
  lookups_.engine->markUnreadable(d);
  std::vector<int> outcomeOrder;  // preselection is consulted once per identified outcome
  controller().hooks().preselects = [&](const ReviewItem& item) {
    outcomeOrder.push_back(item.id);
    return false;
  };
  std::vector<std::string> processedFirst;
  lookups_.closeGate();
  controller().enqueue({a, b, c, d});
  EXPECT_EQ(statuses(), (std::vector<Status>(4, Status::pending)));
  ASSERT_TRUE(waitUntil([&] { return controller().items()[0]->status == Status::processing; }));
  EXPECT_TRUE(keepAwake_.held);
  EXPECT_EQ(keepAwake_.reasons, std::vector<std::string>{"Identifying songs"});
  EXPECT_TRUE(controller().statusText().starts_with("Identifying 1 of 4: a.mp3"))
      << controller().statusText();
  lookups_.openGate();
  ASSERT_TRUE(settle());

  EXPECT_EQ(statuses(),
            (std::vector<Status>{Status::ready, Status::ready, Status::ready, Status::failed}));
  EXPECT_EQ(outcomeOrder, (std::vector<int>{0, 1, 2}));
  const auto& items = controller().items();
  EXPECT_FALSE(items[0]->detail);  // confident with changes
  EXPECT_EQ(items[0]->groupTitle, "Blue Train");
  EXPECT_TRUE(items[0]->automaticProposal);
  EXPECT_EQ(items[1]->detail, "Pick a match to apply");
  EXPECT_FALSE(items[1]->automaticProposal);
  EXPECT_EQ(items[2]->detail, "No matches found");
  EXPECT_FALSE(items[3]->failedTagsRead);
  EXPECT_TRUE(items[3]->detail);
  EXPECT_TRUE(controller().statusText().starts_with("Done. 2 identified"))
      << controller().statusText();
  EXPECT_EQ(controller().state().shownDoneLine, controller().statusText());
  ASSERT_TRUE(waitUntil([&] { return !keepAwake_.held; }));
  EXPECT_EQ(keepAwake_.begun, 1);

  // The model shows the rows after the coalesced push.
  timers_.advance(MatchReviewController::refreshDelay);
  EXPECT_EQ(controller().model().displays().size(), 4u);
  EXPECT_EQ(controller().model().scanStatus(), controller().statusText());
  EXPECT_FALSE(controller().model().progress());
}

TEST_F(ControllerTest, HeardRowsTellWhatAcoustIDHeard) {
  auto a = song("a.mp3");
  auto b = song("b.mp3");
  lookups_.songs[a] = {Answer::heard};
  lookups_.songs[b] = {Answer::heardOnly};
  controller().enqueue({a, b});
  ASSERT_TRUE(settle());
  const auto& items = controller().items();
  EXPECT_EQ(items[0]->detail, "AcoustID hint - pick a match");
  EXPECT_EQ(items[1]->detail, "AcoustID hint - no matches found");
  timers_.advance(MatchReviewController::refreshDelay);
  for (const ReviewDisplay& d : controller().model().displays()) {
    EXPECT_EQ(d.badgeLabel(), "AcoustID hint");
    EXPECT_EQ(d.sourceBadge, "AcoustID: Nordlys - Halvard \u00D8yen");
  }
  // Both count as identified: the hint is a usable match.
  EXPECT_TRUE(controller().statusText().starts_with("Done. 2 identified"))
      << controller().statusText();
}

// Plain http to another computer is refused: the songs fail at once with the
// reason, nothing waits for a connection, and the user is told once.
TEST_F(ControllerTest, ARefusedDatabaseAddressIsToldOnceAndNothingWaits) {
  lookups_.refusedAddress = "http://mirror.example.org:5000";
  auto a = song("a.mp3");
  auto b = song("b.mp3");
  controller().enqueue({a, b});
  ASSERT_TRUE(settle());
  EXPECT_EQ(lookups_.lookups(), 0);
  EXPECT_EQ(statuses(), (std::vector<Status>{Status::failed, Status::failed}));
  EXPECT_EQ(controller().items()[0]->detail,
            "Not looked up - the music database address \u201Chttp://mirror.example.org:5000"
            "\u201D needs https.  Nothing was changed.");
  EXPECT_FALSE(controller().state().connectionWait);
  EXPECT_TRUE(controller().statusText().starts_with("Done. ")) << controller().statusText();
  ASSERT_EQ(alerts_.shown.size(), 1u);
  EXPECT_EQ(alerts_.shown[0].title, "The music database address needs https");
  EXPECT_NE(alerts_.shown[0].informative.find("http://mirror.example.org:5000"), std::string::npos);

  controller().enqueue({song("c.mp3")});
  ASSERT_TRUE(settle());
  EXPECT_EQ(controller().items()[2]->status, Status::failed);
  EXPECT_EQ(alerts_.shown.size(), 1u) << "told once";
}

TEST_F(ControllerTest, ResultsKeepFileOrderWhenLaterSongsAnswerFirst) {
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i) files.push_back(song("s" + std::to_string(i) + ".mp3"));
  // The first song of each window of three answers last.
  lookups_.songs[files[0]] = {Answer::confident, "Blue Train", 150};
  lookups_.songs[files[3]] = {Answer::confident, "Blue Train", 150};
  std::vector<int> order;
  controller().hooks().preselects = [&](const ReviewItem& item) {
    order.push_back(item.id);
    return false;
  };
  controller().enqueue(files);
  ASSERT_TRUE(settle());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ControllerTest, AFolderAddsOnlyItsAudioFilesOnceEach) {
  auto a = song("box/a.mp3");
  song("box/G.MP3");
  song("box/b.txt");
  song("box/.hidden.mp3");
  song("box/.secret/x.mp3");
  song("box/sub/d.flac");
  song("box/e.mp3/f.m4a");  // a folder named like a song is entered, not read
  ASSERT_EQ(::mkfifo(folder_.file("box/fifo.mp3").c_str(), 0600), 0);
  const std::string box = folder_.file("box");

  controller().enqueue({box, a, box + "/./a.mp3", folder_.file("box/missing.mp3")});
  std::vector<std::string> names;
  for (const auto& item : controller().items()) names.push_back(item->url.substr(box.size() + 1));
  EXPECT_EQ(names, (std::vector<std::string>{"G.MP3", "a.mp3", "e.mp3/f.m4a", "sub/d.flac"}));
  // The pipe named like a song and the missing file are told in one message.
  ASSERT_EQ(alerts_.shown.size(), 1u);
  EXPECT_EQ(alerts_.shown[0].informative,
            "\u201Cfifo.mp3\u201D is not a regular file, so it was not added.  "
            "\u201Cmissing.mp3\u201D could not be found, so it was not added.");
  ASSERT_TRUE(settle());
  const int looked = lookups_.lookups();

  // Everything again, under another spelling: nothing new, no run.
  controller().enqueue({box + "/sub/..", folder_.file("box//a.mp3")});
  EXPECT_EQ(controller().items().size(), 4u);
  EXPECT_FALSE(controller().isProcessing());
  EXPECT_EQ(lookups_.lookups(), looked);
}

// Pipes named on the command line or dropped are told in one message, and
// nothing is read from them.
TEST_F(ControllerTest, FilesThatAreNotRegularAreToldOnceTogether) {
  const std::string p = folder_.file("p.mp3");
  const std::string q = folder_.file("q.flac");
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(q.c_str(), 0600), 0);
  controller().enqueue({p, q, p});
  EXPECT_TRUE(controller().items().empty());
  EXPECT_FALSE(controller().isProcessing());
  ASSERT_EQ(alerts_.shown.size(), 1u);
  EXPECT_EQ(alerts_.shown[0].informative,
            "\u201Cp.mp3\u201D and \u201Cq.flac\u201D are not regular files, so they were not "
            "added.");
}

// Links that name another computer's file, and paths that hold a NUL byte
// (which the file system would read only up to it: here the song before
// it), are told in the message of what was not added, and nothing is read;
// a link of this computer adds its song.
TEST_F(ControllerTest, LinksToOtherComputersAndPathsWithANulByteAreToldAndNotRead) {
  const std::string nordlys = song("Nordlys.mp3");
  const std::string b = song("b.mp3");
  const std::string encoded = FileLink::link(nordlys).toEncoded().toStdString();
  const std::string local = "file://localhost" + encoded.substr(std::string("file://").size());
  controller().enqueue({"file://server/share/Song.mp3", nordlys + '\0' + "/Tidal.flac",
                        "file://nas/x/One.flac", "file://server/share/Song.mp3",
                        encoded + "%00/B.flac", local});
  ASSERT_EQ(controller().items().size(), 1u);
  EXPECT_EQ(controller().items()[0]->url, nordlys);
  ASSERT_EQ(alerts_.shown.size(), 1u);
  EXPECT_EQ(alerts_.shown[0].informative,
            "\u201CSong.mp3\u201D and \u201COne.flac\u201D are on other computers (server and "
            "nas), so they were not added.  The paths of \u201CTidal.flac\u201D and "
            "\u201CB.flac\u201D hold a NUL byte, which no file's path can hold, so they were not "
            "added.");
  ASSERT_TRUE(settle());

  controller().enqueue({"file://server/a.mp3", "file://server/b%00.mp3", b + '\0'});
  EXPECT_EQ(controller().items().size(), 1u);
  ASSERT_EQ(alerts_.shown.size(), 2u);
  EXPECT_EQ(alerts_.shown[1].informative,
            "\u201Ca.mp3\u201D and \u201Cb\uFFFD.mp3\u201D are on another computer (server), so "
            "they were not added.  The path of \u201Cb.mp3\uFFFD\u201D holds a NUL byte, which no "
            "file's path can hold, so it was not added.");
  EXPECT_FALSE(controller().isProcessing());
}

// Songs and folders named but gone are told, whatever their kind (a folder
// has no song's extension), and so is a folder that cannot be read. A name
// that is not UTF-8 ("caf\xe9", "café" in Latin-1) shows its other characters.
TEST_F(ControllerTest, PathsThatAreGoneOrCannotBeReadAreTold) {
  controller().enqueue({folder_.file("caf\xe9.mp3"), folder_.file("Gone")});
  EXPECT_TRUE(controller().items().empty());
  ASSERT_EQ(alerts_.shown.size(), 1u);
  EXPECT_EQ(alerts_.shown[0].informative,
            "\u201Ccaf\uFFFD.mp3\u201D and \u201CGone\u201D could not be found, so they were not "
            "added.");

  const std::string locked = folder_.file("Locked");
  std::filesystem::create_directory(locked);
  song("Locked/b.mp3");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const std::string report = folder_.file("report.txt");
  const int result = test::runBoundByPermissions([&] {
    controller().enqueue({locked});
    std::ofstream(report) << (alerts_.shown.size() == 2 ? alerts_.shown[1].informative : "");
    return controller().items().empty() ? 0 : 10;
  });
  ASSERT_EQ(::chmod(locked.c_str(), 0700), 0);
  if (result == test::kPowersKept) GTEST_SKIP() << "the permission powers cannot be given up";
  std::ifstream in(report);
  const std::string message((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(message,
            "The folder \u201CLocked\u201D could not be read, so nothing in it was added.");
}

// A song whose name is not UTF-8, dropped on the list from a file manager,
// which sends its name's bytes percent-encoded: the song is listed and read
// by that name.
TEST_F(ControllerTest, ASongNamedInLatin1DroppedOnTheListIsListedWithItsTags) {
  const std::string latin1 = song("caf\xe9.mp3", "Caf\u00E9 au lait");
  ReviewHost host(controller().model());
  controller().wire(host.actions());
  host.resize(1100, 660);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  QMimeData mime;
  mime.setData("text/uri-list",
               "file://" + QByteArray::fromStdString(latin1).toPercentEncoding("/") + "\r\n");
  const QPoint at(550, 400);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(host.windowHandle(), &enter);
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(host.windowHandle(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  ASSERT_EQ(controller().items().size(), 1u);
  EXPECT_EQ(controller().items()[0]->url, latin1);
  ASSERT_TRUE(settle());
  timers_.advance(MatchReviewController::refreshDelay);
  ASSERT_TRUE(waitUntil([&] { return controller().model().displays().size() == 1; }));
  EXPECT_EQ(controller().model().displays()[0].title, "Caf\u00E9 au lait");
  EXPECT_TRUE(alerts_.shown.empty());
}

TEST_F(ControllerTest, ClearDuringARunDeliversNothingAfter) {
  std::vector<std::string> files{song("a.mp3"), song("b.mp3"), song("c.mp3")};
  lookups_.closeGate();
  controller().enqueue(files);
  ASSERT_TRUE(waitUntil([&] { return controller().items()[0]->status == Status::processing; }));
  controller().clearList();
  EXPECT_TRUE(controller().items().empty());
  EXPECT_FALSE(controller().isProcessing());
  EXPECT_EQ(controller().statusText(), "");

  lookups_.openGate();
  // Let the cancelled run's look-ups end and anything it posted arrive.
  waitUntil([] { return false; }, 300);
  timers_.advance(1);
  EXPECT_TRUE(controller().items().empty());
  EXPECT_TRUE(controller().model().displays().empty());
  EXPECT_EQ(controller().statusText(), "");
  EXPECT_FALSE(controller().state().shownDoneLine);
  EXPECT_TRUE(waitUntil([&] { return !keepAwake_.held; }));

  // Ids go on counting; the next song is looked up as usual.
  controller().enqueue({files[0]});
  ASSERT_EQ(controller().items().size(), 1u);
  EXPECT_EQ(controller().items()[0]->id, 3);
  ASSERT_TRUE(settle());
  EXPECT_EQ(controller().items()[0]->status, Status::ready);
}

TEST_F(ControllerTest, ClosingStopsTheRunAndEverythingAfter) {
  std::vector<std::string> files{song("a.mp3"), song("b.mp3")};
  lookups_.closeGate();
  controller().enqueue(files);
  ASSERT_TRUE(waitUntil([&] { return controller().items()[0]->status == Status::processing; }));
  controller().close();
  lookups_.openGate();
  waitUntil([] { return false; }, 300);
  timers_.advance(60);
  EXPECT_EQ(controller().items()[0]->status, Status::processing);
  EXPECT_EQ(controller().items()[1]->status, Status::pending);
  EXPECT_EQ(timers_.scheduled(), 0u);
  controller().enqueue({song("c.mp3")});
  EXPECT_EQ(controller().items().size(), 2u);
}

struct LostConnection {
  const char* what;
  bool offline;  // the network path is down too, not only the database
  const char* line;
};

class LostConnectionTest : public ControllerTest,
                           public ::testing::WithParamInterface<LostConnection> {};

TEST_P(LostConnectionTest, ARunWaitsShowsTheLineAndResumesByItself) {
  const auto& c = GetParam();
  std::vector<std::string> files{song("a.mp3"), song("b.mp3"), song("c.mp3")};
  lookups_.setDatabaseUp(false);
  if (c.offline) {
    lookups_.path->setOnline(false);
    controller().connectionChanged(false);
  }
  controller().enqueue(files);
  ASSERT_TRUE(settle());

  EXPECT_EQ(statuses(), (std::vector<Status>(3, Status::pending)));
  for (const auto& item : controller().items()) {
    EXPECT_EQ(item->waitingFor,
              c.offline ? ConnectionWait::Kind::offline : ConnectionWait::Kind::unreachable);
  }
  EXPECT_EQ(controller().statusText(), c.line);
  EXPECT_EQ(controller().state().shownWaitingLine, c.line);
  EXPECT_FALSE(controller().state().shownDoneLine);
  // The songs the run never reached get their own tags read meanwhile.
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& item : controller().items())
      if (item->current == TagSet::empty) return false;
    return true;
  }));
  EXPECT_EQ(controller().items()[2]->current.title, "c");
  const int looked = lookups_.lookups();

  lookups_.setDatabaseUp(true);
  if (c.offline) {
    // While the path stays down, four turns only renew the line.
    for (int turn = 0; turn < MatchReviewController::offlineSkipLimit; ++turn) {
      timers_.advance(MatchReviewController::retryDelay);
      EXPECT_FALSE(controller().isProcessing());
      EXPECT_EQ(controller().statusText(), c.line);
    }
    EXPECT_EQ(lookups_.lookups(), looked);
    lookups_.path->setOnline(true);
    controller().connectionChanged(true);  // back: the run starts at once
  } else {
    timers_.advance(MatchReviewController::retryDelay - 1);
    EXPECT_FALSE(controller().isProcessing());
    timers_.advance(1);
  }
  EXPECT_TRUE(controller().isProcessing());
  ASSERT_TRUE(settle());
  EXPECT_EQ(statuses(), (std::vector<Status>(3, Status::ready)));
  EXPECT_FALSE(controller().state().connectionWait);
  EXPECT_TRUE(controller().statusText().starts_with("Done. 3 identified"))
      << controller().statusText();
  EXPECT_EQ(timers_.scheduled() > 0, true);  // only the coalesced push is left
  timers_.advance(MatchReviewController::refreshDelay);
  EXPECT_EQ(timers_.scheduled(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Controller, LostConnectionTest,
    ::testing::Values(
        LostConnection{"database", false,
                       "Can't reach the music database.  3 songs are waiting and will be tried "
                       "again automatically every 30 seconds.  Nothing was changed."},
        LostConnection{"network", true,
                       "No internet connection.  3 songs are waiting and will be identified "
                       "automatically once you're back online.  Nothing was changed."}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ControllerTest, ALaunchOfflineShowsTheWaitingLineAndStartsWhenTheNetworkIsBack) {
  // Offline before the window opens: the network reports no change.
  lookups_.path->setOnline(false);
  lookups_.setDatabaseUp(false);
  EXPECT_FALSE(controller().state().pathSatisfied);
  controller().enqueue({song("a.mp3"), song("b.mp3")});
  ASSERT_TRUE(settle());
  EXPECT_EQ(controller().statusText(),
            "No internet connection.  2 songs are waiting and will be identified automatically "
            "once you're back online.  Nothing was changed.");

  lookups_.setDatabaseUp(true);
  lookups_.path->setOnline(true);
  controller().connectionChanged(true);
  EXPECT_TRUE(controller().isProcessing()) << "back online: the songs start at once";
  ASSERT_TRUE(settle());
  EXPECT_EQ(statuses(), (std::vector<Status>(2, Status::ready)));
}

TEST_F(ControllerTest, SkippingTheLastWaitingSongEndsTheWaitAtTheNextRefresh) {
  auto a = song("a.mp3");
  lookups_.setDatabaseUp(false);
  controller().enqueue({a});
  ASSERT_TRUE(settle());
  ASSERT_TRUE(controller().state().connectionWait);
  controller().items()[0]->status = Status::skipped;  // what a skip does to the status
  controller().refresh();
  timers_.advance(MatchReviewController::refreshDelay);
  EXPECT_FALSE(controller().state().connectionWait);
  EXPECT_FALSE(controller().hasConnectionRetry());
  EXPECT_TRUE(controller().statusText().starts_with("Done. ")) << controller().statusText();
}

}  // namespace
}  // namespace orv::test
