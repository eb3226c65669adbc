// The background cover pass after a run and the cover fetched for a selected
// row, against a loopback cover archive.
#include <gtest/gtest.h>

#include "controller/cover_pass.h"
#include "controller/selected_cover_fetch.h"
#include "cover_test_rig.h"
#include "review/review_status_text.h"

namespace orv::test::covers {
namespace {

using PassFlag = MatchReviewController::PassFlag;

// Runs the background pass and the selected-row fetch against the loopback archive, then judges
// them by the row fields they leave and the requests the archive saw. Rows come from a real run
// through enqueue() or ready-made from readyRow(). The tests start the pass and the fetch through
// the controller's hooks and commands, so install() has to come first.
class CoverPassTest : public CoverControllerTest {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test goes on without pictures
  // to serve.
  void SetUp() override { ASSERT_TRUE(Pictures::shared().ready()) << "python3-pil failed"; }

  // Starts the pass and waits until it has returned.
  void runPass() {
    controller().hooks().startArtworkBackfill();
    // Both signs are needed: the task may be null before a first pass, and its end alone does not
    // show that coverPassActive has been cleared. A failed ASSERT leaves this helper alone, not
    // the calling test.
    ASSERT_TRUE(waitUntil([&] {
      auto task = controller().state().artFillTask;
      return task && task->isFinished() && !controller().state().coverPassActive;
    }));
    spin(30);
  }

  // Drops the connection instead of answering, which is a cut-off and not a "no cover" reply. A
  // later serveCover() for the same group takes its place.
  void refuseCover(int group) {
    server_.route(frontPath(groupID(group)), HttpTestServer::Reply::dropped());
  }

  // The row's search as (started, ended, cut off, counted cut-offs).
  static std::tuple<bool, bool, bool, int> search(const ReviewItem& item) {
    // Three outcomes recur below: (false, false, false, n) is a row handed back for another try
    // after n counted cut-offs, (true, true, false, 0) a search that ended with an answer, and
    // (true, true, true, 3) a row given up.
    return {item.artworkFetchStarted, item.artworkSearchEnded, item.artworkSearchCutOff,
            item.coverCutOffs};
  }

  std::unique_ptr<CoverPass> pass_;
  std::unique_ptr<SelectedCoverFetch> selected_;
  void install() {
    pass_ = std::make_unique<CoverPass>(controller());
    selected_ = std::make_unique<SelectedCoverFetch>(controller());
  }
  // Releases in the reverse order of install(). GoogleTest calls this even when SetUp() failed,
  // and resetting an empty pointer does nothing.
  void TearDown() override {
    selected_.reset();
    pass_.reset();
  }
};

TEST_F(CoverPassTest, AfterARunRowsWithoutCoverGetOneInListOrder) {
  install();
  std::vector<std::string> files;
  for (int n = 1; n <= 4; ++n) {
    files.push_back(song("song" + std::to_string(n) + ".mp3"));
    groups_[files.back()] = n;
    // Group 3 gets no picture, while group 4 after it does, so the test also shows that an album
    // without a cover does not end the pass.
    if (n != 3) serveCover(n, n == 2 ? "green.jpg" : "red.jpg");
  }
  controller().enqueue(files);
  // The test never starts the pass itself: the end of the run does. That is why the wait also
  // covers isProcessing() and a task that does not exist yet.
  ASSERT_TRUE(waitUntil([&] {
    return !controller().isProcessing() && controller().state().artFillTask &&
           controller().state().artFillTask->isFinished() && !controller().state().coverPassActive;
  }));
  spin(30);

  EXPECT_EQ(coverRequestOrder(),
            (std::vector<std::string>{frontPath(groupID(1)), frontPath(groupID(2)),
                                      frontPath(groupID(3)), frontPath(groupID(4))}));
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(coverRequests(n), 1u) << n;
  const auto& items = controller().items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(items[0]->artwork && items[1]->artwork && items[3]->artwork);
  // Rows 0 and 3 both get red.jpg, so the comparison has to be with row 1, which gets green.jpg.
  EXPECT_NE(items[0]->artwork->sha256Hex, items[1]->artwork->sha256Hex);
  // The archive has no cover for the third album: its search ended without one.
  EXPECT_FALSE(items[2]->artwork);
  EXPECT_EQ(search(*items[2]), std::make_tuple(true, true, false, 0));
  EXPECT_FALSE(controller().state().coverPassWaits);
  EXPECT_EQ(controller().statusText(), *controller().state().shownDoneLine);
  EXPECT_EQ(controller().statusText().find("Still checking"), std::string::npos);

  // A second pass finds nothing left to do.
  runPass();
  // The counts are totals since the start, so a 1 means the second pass asked nothing, not even
  // for album 3, whose search ended empty.
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(coverRequests(n), 1u) << n;
}

TEST_F(CoverPassTest, TargetsAreReadyRowsWithoutPickCoverOrStartedSearch) {
  install();
  // The first four rows each lack one condition: they have a pick, a started search, a failed
  // status or no options. The last two qualify.
  ReviewItem& picked = readyRow("picked.mp3", 1);
  picked.pickedIndex = 0;
  ReviewItem& started = readyRow("started.mp3", 2);
  started.artworkFetchStarted = true;
  ReviewItem& failed = readyRow("failed.mp3", 3);
  failed.status = ReviewItem::Status::failed;
  ReviewItem& bare = readyRow("bare.mp3", 4);
  bare.options.clear();
  ReviewItem& asksAgain = readyRow("again.mp3", 5);
  asksAgain.coverAsksAgain = true;
  Candidate verdictCandidate = asksAgain.options.front().candidate;
  // The copy differs from the first option in its recordingID alone, which tells which of the two
  // candidates nextTarget() returned.
  verdictCandidate.recordingID = "verdict";
  asksAgain.verdict.candidate = verdictCandidate;
  ReviewItem& plain = readyRow("plain.mp3", 6);

  auto first = CoverPass::nextTarget(controller(), {});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first, &asksAgain);
  EXPECT_EQ(first->second.recordingID, "verdict");
  // The second argument holds the ids to pass over, so the search moves on to the next row that
  // qualifies.
  auto second = CoverPass::nextTarget(controller(), {asksAgain.id});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->first, &plain);
  EXPECT_EQ(second->second.recordingID, "rec-plain.mp3");
  // Without a verdict candidate, the row asks with its first option.
  asksAgain.verdict.candidate.reset();
  EXPECT_EQ(CoverPass::nextTarget(controller(), {})->second.recordingID, "rec-again.mp3");
  EXPECT_FALSE(CoverPass::nextTarget(controller(), {asksAgain.id, plain.id}));
}

TEST_F(CoverPassTest, AFailedLookUpIsHeldUntilALaterOneProvesTheConnection) {
  install();
  ReviewItem& cut = readyRow("cut.mp3", 1);
  ReviewItem& fine = readyRow("fine.mp3", 2);
  // The failing row comes first and the working one second. The success of group 2 shows that the
  // connection is up, so the failure of group 1 counts against its row.
  refuseCover(1);
  serveCover(2, "green.jpg");
  runPass();
  // The held row is counted once and handed to a later pass; the other lands.
  EXPECT_EQ(search(cut), std::make_tuple(false, false, false, 1));
  EXPECT_FALSE(cut.artwork);
  EXPECT_TRUE(fine.artwork);
  EXPECT_TRUE(controller().state().coverPassWaits);
  EXPECT_TRUE(controller().hasCutOffRetry());

  // Two more passes that are cut off the same way give the row up.
  for (int pass = 2; pass <= 3; ++pass) {
    // From here "fine" has its cover and "cut" is the one row left to ask. Its lone failure still
    // counts, taking the total from 1 to 2 and then to 3, where the row is given up.
    controller().clearPassFlag(PassFlag::coverPassWaits);
    runPass();
  }
  EXPECT_EQ(search(cut), std::make_tuple(true, true, true, 3));
  EXPECT_FALSE(cut.artwork);
}

TEST_F(CoverPassTest, TwoFailuresInARowStopThePassUntilTheConnectionReturns) {
  install();
  ReviewItem& a = readyRow("a.mp3", 1);
  ReviewItem& b = readyRow("b.mp3", 2);
  ReviewItem& c = readyRow("c.mp3", 3);
  refuseCover(1);
  refuseCover(2);
  serveCover(3, "blue.jpg");
  // No run took place, so the Done line that the notice is added to has to be shown first.
  controller().showDoneSummary();
  runPass();
  // With no success between them, the two failures are blamed on the connection: neither row is
  // charged, and the third is not asked although its cover is ready.
  EXPECT_EQ(search(a), std::make_tuple(false, false, false, 0));
  EXPECT_EQ(search(b), std::make_tuple(false, false, false, 0));
  EXPECT_EQ(coverRequests(3), 0u);
  EXPECT_TRUE(controller().state().coverPassWaits);
  EXPECT_TRUE(controller().statusText().ends_with(
      "Some cover searches got no answer and will be tried again shortly."))
      << controller().statusText();

  // The cut-off timer starts the pass again; now the archive answers.
  serveCover(1, "red.jpg");
  serveCover(2, "green.jpg");
  timers_.advance(MatchReviewController::retryDelay);
  ASSERT_TRUE(waitUntil([&] { return a.artwork && b.artwork && c.artwork; }));
  // The last cover can land before the pass has cleared its active flag, so its end is awaited
  // separately.
  ASSERT_TRUE(waitUntil([&] { return !controller().state().coverPassActive; }));
  EXPECT_FALSE(controller().state().coverPassWaits);
}

TEST_F(CoverPassTest, OfflineCutOffsAreNotCounted) {
  install();
  ReviewItem& a = readyRow("a.mp3", 1);
  ReviewItem& b = readyRow("b.mp3", 2);
  refuseCover(1);
  serveCover(2, "green.jpg");
  controller().connectionChanged(false);
  // Four passes are one more than the three counted cut-offs that give a row up, so counting while
  // offline would show here. The loopback archive still answers, which is how row b gets its
  // cover.
  for (int pass = 0; pass < 4; ++pass) {
    controller().clearPassFlag(PassFlag::coverPassWaits);
    runPass();
    EXPECT_EQ(search(a), std::make_tuple(false, false, false, 0)) << pass;
  }
  EXPECT_TRUE(b.artwork);
  controller().showDoneSummary();
  EXPECT_TRUE(
      controller().statusText().ends_with("Some covers will finish once you're back online."))
      << controller().statusText();
}

TEST_F(CoverPassTest, ANewRunDropsTheResultAndHandsTheRowsBack) {
  install();
  ReviewItem& a = readyRow("a.mp3", 1);
  serveCover(1, "red.jpg");
  // Holding the reply keeps the search under way while the new run begins.
  server_.hold();
  controller().hooks().startArtworkBackfill();
  // The pass steps onto the interface thread before it asks: spin the loop.
  ASSERT_TRUE(waitUntil([&] { return coverRequests(1) == 1; }));
  // A row with this flag set is no target for a pass, so the new run must clear it or the row
  // would never be asked for again.
  EXPECT_TRUE(a.artworkFetchStarted);
  groups_[song("new.mp3")] = 9;
  controller().enqueue({folder_.file("new.mp3")});
  server_.release();
  ASSERT_TRUE(runFinished());
  ASSERT_TRUE(waitUntil([&] { return controller().state().artFillTask->isFinished(); }));
  spin(50);
  // The run's end started a new pass, which took the row again.
  EXPECT_TRUE(waitUntil([&] { return a.artwork.has_value(); }));
}

TEST_F(CoverPassTest, AParkedPreselectedPickEndsThePassUntilTheConnectionReturns) {
  install();
  ReviewItem& parked = readyRow("parked.mp3", 1);
  parked.pickedIndex = 0;
  parked.pickIsPreselected = true;
  // Marks the row as already handled by preselection, so the pass meets a pick in flight and does
  // not make a new one.
  parked.preselectChecked = true;
  parked.artworkFetchInFlight = true;
  parked.pickWaitsForConnection = true;
  controller().connectionChanged(false);
  controller().showDoneSummary();

  controller().hooks().startArtworkBackfill();
  EXPECT_TRUE(controller().state().coverPassActive);
  // The pick cannot end while offline, so a pass that waited for it would run into this time
  // limit.
  ASSERT_TRUE(waitUntil([&] { return !controller().state().coverPassActive; }, 3000))
      << "the pass waits for a pick that waits for the connection";
  EXPECT_TRUE(controller().state().coverPassWaits);
  EXPECT_TRUE(
      controller().statusText().ends_with("Some covers will finish once you're back online."))
      << controller().statusText();

  // The connection returns: the pick resumes and ends, and the pass runs again.
  controller().waitForConnection([&] {
    parked.pickWaitsForConnection = false;
    parked.artworkFetchInFlight = false;
    controller().markChanged(parked.id);
  });
  controller().connectionChanged(true);
  EXPECT_FALSE(controller().state().coverPassWaits);
  ASSERT_TRUE(waitUntil([&] {
    return controller().state().artFillTask->isFinished() && !controller().state().coverPassActive;
  }));
  EXPECT_FALSE(controller().state().coverPassWaits);
  EXPECT_EQ(controller().statusText().find("Some covers"), std::string::npos);
}

TEST_F(CoverPassTest, PreselectionComesFirstAndItsCoverIsAwaited) {
  install();
  ReviewItem& chosen = readyRow("chosen.mp3", 1);
  ReviewItem& other = readyRow("other.mp3", 2);
  serveCover(2, "green.jpg");
  controller().hooks().preselects = [&](const ReviewItem& item) { return &item == &chosen; };
  std::vector<std::string> events;
  std::function<void()> finishPick;
  // Replaces the real preselection and keeps its callback, so the test decides when the pick ends.
  pass_->collaborators().preselectFirstEntry = [&](ReviewItem& item, std::stop_token,
                                                   std::function<void()> done) {
    events.push_back("preselect " + item.url.substr(item.url.rfind('/') + 1));
    item.pickedIndex = 0;
    item.pickIsPreselected = true;
    item.artworkFetchInFlight = true;
    finishPick = [&item, done] {
      // Cleared before done(), so that the pass no longer sees a cover in flight when it
      // continues.
      item.artworkFetchInFlight = false;
      done();
    };
  };
  controller().hooks().startArtworkBackfill();
  ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(finishPick); }));
  // A request that must not happen can only be given time to happen.
  spin(300);
  // Nothing is fetched while the preselected pick fetches its own cover.
  EXPECT_EQ(coverRequests(2), 0u);
  EXPECT_TRUE(chosen.preselectChecked);
  finishPick();
  ASSERT_TRUE(waitUntil([&] { return other.artwork.has_value(); }));
  EXPECT_EQ(events, std::vector<std::string>{"preselect chosen.mp3"});
  EXPECT_TRUE(other.preselectChecked);
  EXPECT_EQ(coverRequests(1), 0u);
}

TEST_F(CoverPassTest, ASelectedRowFetchesItsCoverAtOnceAndOnlyOnce) {
  install();
  ReviewItem& row = readyRow("row.mp3", 1);
  ReviewItem& picked = readyRow("picked.mp3", 2);
  picked.pickedIndex = 0;
  ReviewItem& bare = readyRow("bare.mp3", 3);
  bare.options.clear();
  serveCover(1, "red.jpg");
  serveCover(2, "green.jpg");
  server_.hold();
  auto& select = controller().commands().fetchDefaultArtworkIfNeeded;
  select(row.id);
  // The second call comes while the first search is held open, so the started flag is what must
  // stop it.
  select(row.id);
  select(picked.id);
  select(bare.id);
  ASSERT_TRUE(server_.waitForRequests(frontPath(groupID(1)), 1));
  EXPECT_TRUE(row.artworkFetchStarted);
  EXPECT_FALSE(picked.artworkFetchStarted);
  server_.release();
  ASSERT_TRUE(waitUntil([&] { return row.artwork.has_value(); }));
  EXPECT_EQ(search(row), std::make_tuple(true, true, false, 0));
  select(row.id);
  spin(100);
  EXPECT_EQ(coverRequests(1), 1u);
  EXPECT_EQ(coverRequests(2), 0u);
}

TEST_F(CoverPassTest, ASelectedRowPickedMeanwhileLandsNothing) {
  install();
  ReviewItem& row = readyRow("row.mp3", 1);
  serveCover(1, "red.jpg");
  server_.hold();
  controller().commands().fetchDefaultArtworkIfNeeded(row.id);
  ASSERT_TRUE(server_.waitForRequests(frontPath(groupID(1)), 1));
  // The pick arrives between the request and its reply, which must then change nothing: neither
  // the picture nor the end of the search is recorded.
  row.pickedIndex = 0;
  server_.release();
  spin(500);
  EXPECT_FALSE(row.artwork);
  EXPECT_FALSE(row.artworkSearchEnded);
}

TEST_F(CoverPassTest, ASelectedRowCutOffIsCountedOnlineAndHandedToThePass) {
  install();
  ReviewItem& row = readyRow("row.mp3", 1);
  refuseCover(1);
  controller().showDoneSummary();
  auto select = [&] {
    controller().commands().fetchDefaultArtworkIfNeeded(row.id);
    // Ends when the row is handed back or given up. This relies on the command setting
    // artworkFetchStarted before it returns, or the first half would be true at once.
    ASSERT_TRUE(waitUntil([&] { return !row.artworkFetchStarted || row.artworkSearchEnded; }));
  };

  controller().connectionChanged(false);
  select();
  EXPECT_EQ(search(row), std::make_tuple(false, false, false, 0));
  EXPECT_TRUE(controller().state().coverPassWaits);
  EXPECT_TRUE(
      controller().statusText().ends_with("Some covers will finish once you're back online."))
      << controller().statusText();

  controller().clearPassFlag(PassFlag::coverPassWaits);
  controller().state().pathSatisfied = true;  // without resuming the cut-off look-ups
  // Online, the first two cut-offs hand the row back with counts 1 and 2, and the third ends its
  // search as cut off.
  for (int count = 1; count <= 2; ++count) {
    select();
    EXPECT_EQ(search(row), std::make_tuple(false, false, false, count));
  }
  select();
  EXPECT_EQ(search(row), std::make_tuple(true, true, true, 3));
}

}  // namespace
}  // namespace orv::test::covers
