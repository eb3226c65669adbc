// The album-check pass's cut-off rules, over rows set up by hand and a
// scripted music database that fails the look-ups of chosen artists.

#include "controller/album_check_pass.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "controller/album_commands.h"
#include "fake_ports.h"
#include "testlib/candidate_records.h"
#include "testlib/scripted_music_database.h"
#include "testlib/temp_dir.h"
#include "web/network_reach.h"

namespace orv {
namespace {

// QCoreApplication takes argc by reference and keeps using argv, so all of them are static and
// outlive this call. The instance() test lets every SetUp call this while at most one application
// is created.
void ensureApplication() {
  static int argc = 1;
  static char name[] = "album-check-pass-test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // kept for the process
}

using test::waitUntil;

// Delayed calls are kept, never run: the test sees whether one was asked for.
class KeptTimers final : public Timers {
 public:
  double now() const override { return 0; }
  std::unique_ptr<TimerHandle> after(double, std::function<void()>) override {
    ++scheduled;
    struct Handle final : TimerHandle {
      void cancel() override {}
    };
    // The callback is dropped, so cancel has nothing to do, but the caller still gets a handle it
    // can hold and cancel.
    return std::make_unique<Handle>();
  }
  int scheduled = 0;
};

class AlbumCheckPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    // Set before the controller is built. The path lies in this fixture's own temporary directory,
    // so traced() reads only what this test caused to be logged.
    setenv("OV_CUTOFF_LOG", trace.c_str(), 1);
    // The scripts form one chain: "Found" leads to ar-f, ar-f to rg-s, and rg-s to a track list
    // holding "Song", the title addRow gives each row. Only a row by "Found" can therefore gain
    // the album "Studio".
    db->script<std::optional<std::string>>("artistMBID")
        .on("Found", std::optional<std::string>("ar-f"));
    db->script<std::vector<AlbumRef>>("albumReleaseGroups")
        .on("ar-f", std::vector<AlbumRef>{{"rg-s", "Studio", "Found", true, false, "2001"}});
    db->script<std::vector<std::string>>("releaseTrackTitles")
        .on("rg-s", std::vector<std::string>{"Song"});
    // Plays the part of the network. Each database call made under a current reach record marks
    // that record as timed out or as answered, and the pass judges a row by that mark. An artist
    // in `failing` fails at its first look-up, for example "artistMBID(Cut)".
    db->onCall = [this](const std::string& call) {
      auto record = NetworkReach::current();
      if (!record) return;
      std::lock_guard lock(mutex);
      const bool fails = std::any_of(failing.begin(), failing.end(), [&](const std::string& a) {
        return call == "artistMBID(" + a + ")";
      });
      if (fails) {
        record->noteFailure(UrlErrorCode::timedOut, NetworkReach::Service::musicDatabase);
      } else {
        record->setGotAnswer();
      }
    };
    MatchPipeline::Parts parts;
    // The rows are set up by hand as already matched, so the pipeline needs no part but the album
    // browser.
    parts.albumBrowser = db;
    MatchReviewController::Dependencies deps;
    deps.makePipeline = [parts](const std::shared_ptr<SettingsStore>&) {
      return MatchPipeline(parts);
    };
    MatchReviewController::Ports ports;
    ports.timers = &timers;
    controller = std::make_unique<MatchReviewController>(std::move(deps), ports);
    albums = std::make_unique<AlbumCommands>(*controller);
  }

  void TearDown() override {
    // AlbumCommands was built on a reference to the controller, so it goes first.
    albums.reset();
    controller.reset();
    unsetenv("OV_CUTOFF_LOG");
  }

  // A ready row whose match by `artist` is on a compilation.
  ReviewItem& addRow(const std::string& artist) {
    // Tests hold the returned references while they add further rows, so they rely on items
    // keeping their address in the controller.
    ReviewItem& item = controller->appendItem("/music/" + artist + ".mp3");
    item.status = ReviewItem::Status::ready;
    Candidate c = test::song("rec-" + artist, "Song", artist, 200,
                             {test::group("rg-c-" + artist, "Hits", "Album", {"Compilation"})});
    c.releaseGroupTitle = "Hits";
    item.options = {{c, 0.9, std::nullopt}};
    return item;
  }

  // Replaces the whole set, so fail({}) lets every look-up answer again. The lock is needed
  // because onCall may read the set from another thread.
  void fail(std::set<std::string> artists) {
    std::lock_guard lock(mutex);
    failing = std::move(artists);
  }

  // Runs one pass to its end.
  void runPass() {
    albums->startAlbumRecoveryBackfill();
    ASSERT_TRUE(waitUntil([&] {
      const auto& task = controller->state().albumRecoveryTask;
      return !task || task->isFinished();
    }));
    // The condition can't come true, so this waits out its full limit. False is the expected
    // result, which is why it isn't asserted.
    waitUntil([] { return false; }, 100);  // the last answer lands
  }

  std::string traced() const {
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test::TempDir dir;
  std::string trace = dir.file("cutoff.log");
  std::shared_ptr<test::ScriptedMusicDatabase> db = std::make_shared<test::ScriptedMusicDatabase>();
  std::mutex mutex;
  std::set<std::string> failing;
  KeptTimers timers;
  std::unique_ptr<MatchReviewController> controller;
  std::unique_ptr<AlbumCommands> albums;
};

// "Cut" fails and "Found", the next row, is answered. The answer shows that the connection works,
// so the failure is put down to "Cut" alone: it is settled with its one option and no cut-off is
// counted against it.
TEST_F(AlbumCheckPassTest, AFailedCheckIsEndedByALaterAnsweredOne) {
  ReviewItem& cut = addRow("Cut");
  ReviewItem& found = addRow("Found");
  fail({"Cut"});
  runPass();
  EXPECT_TRUE(cut.albumRecoveryStarted) << "settled with what it found: nothing";
  EXPECT_EQ(cut.options.size(), 1u);
  EXPECT_EQ(cut.albumCheckCutOffs, 0);
  ASSERT_EQ(found.options.size(), 2u);
  EXPECT_EQ(found.options[1].candidate.releaseGroupTitle, "Studio");
  EXPECT_FALSE(controller->state().albumPassWaits);
  EXPECT_FALSE(controller->state().albumPassActive);
}

// With no answer between the two failures, the connection is held to be down rather than the rows
// at fault. Both rows stay unsettled and uncounted, so that a later pass can take them again.
TEST_F(AlbumCheckPassTest, TwoFailuresInARowStopThePassUntilTheConnectionReturns) {
  ReviewItem& first = addRow("Cut");
  ReviewItem& second = addRow("Lost");
  ReviewItem& untouched = addRow("Found");
  fail({"Cut", "Lost"});
  runPass();
  EXPECT_FALSE(first.albumRecoveryStarted);
  EXPECT_FALSE(second.albumRecoveryStarted);
  EXPECT_FALSE(untouched.albumRecoveryStarted) << "the pass stopped before it";
  EXPECT_EQ(first.albumCheckCutOffs, 0);
  EXPECT_EQ(second.albumCheckCutOffs, 0);
  EXPECT_TRUE(controller->state().albumPassWaits);
  EXPECT_FALSE(controller->state().albumPassActive);
  EXPECT_TRUE(controller->hasCutOffRetry());
  EXPECT_NE(traced().find("\talbum-check pass waits for the connection\n"), std::string::npos);

  // The connection is back: the next pass takes all three.
  fail({});
  controller->resumeCutOffLookups();
  // "Found" was added last, so its second option shows that the resumed pass has got past the two
  // rows that failed before.
  ASSERT_TRUE(waitUntil([&] { return untouched.options.size() == 2; }));
  EXPECT_TRUE(first.albumRecoveryStarted);
  EXPECT_FALSE(controller->state().albumPassWaits);
}

// With a single row, no later look-up can show whether the row or the connection is at fault, so
// its cut-offs are counted. Counts 1 and 2 leave it waiting, and count 3 settles it so that it
// can't hold the pass up for ever.
TEST_F(AlbumCheckPassTest, ALastHeldRowIsGivenUpAtItsThirdCountedCutOff) {
  ReviewItem& row = addRow("Cut");
  fail({"Cut"});
  for (int pass = 1; pass <= 2; ++pass) {
    runPass();
    EXPECT_EQ(row.albumCheckCutOffs, pass);
    EXPECT_FALSE(row.albumRecoveryStarted) << pass;
    EXPECT_TRUE(controller->state().albumPassWaits) << pass;
    // Cleared by hand so that the next check of the flag, true in round two and false after the
    // third pass, shows what that pass itself did.
    controller->clearPassFlag(MatchReviewController::PassFlag::albumPassWaits);
  }
  runPass();
  EXPECT_EQ(row.albumCheckCutOffs, 3);
  EXPECT_TRUE(row.albumRecoveryStarted) << "given up for good";
  EXPECT_FALSE(controller->state().albumPassWaits);
}

TEST_F(AlbumCheckPassTest, OfflineCutOffsAreNotCounted) {
  ReviewItem& row = addRow("Cut");
  fail({"Cut"});
  controller->state().pathSatisfied = false;
  // Four passes are one more than the three counted cut-offs that give a row up, so a row still
  // unsettled here shows that none was counted while offline.
  for (int pass = 0; pass < 4; ++pass) runPass();
  EXPECT_EQ(row.albumCheckCutOffs, 0);
  EXPECT_FALSE(row.albumRecoveryStarted);
}

TEST_F(AlbumCheckPassTest, RowsWithoutTitleOrBrowserAreSettledUnchecked) {
  ReviewItem& untitled = addRow("Found");
  // Neither the match nor the row set up by hand now has a title, so there is nothing to ask
  // about. The artist is "Found" on purpose: had it been looked up, the call list would show it.
  untitled.options[0].candidate.title.reset();
  runPass();
  EXPECT_TRUE(untitled.albumRecoveryStarted);
  EXPECT_EQ(untitled.options.size(), 1u);
  EXPECT_TRUE(db->calls().empty());
  runPass();
  EXPECT_TRUE(db->calls().empty()) << "never taken again";
}

}  // namespace
}  // namespace orv
