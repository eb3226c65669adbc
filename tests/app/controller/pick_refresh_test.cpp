// The refresh after a pick: findings written in order and settled, a newer
// pick superseding an older one, and the waits for the connection with their
// cut-off count and trace lines.

#include "controller/pick_refresh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "controller/proposal_rules.h"
#include "pipeline/connection_wait.h"
#include "testlib/scripted_music_database.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

// Look-ups on threads of their own; their answers queue for the test's
// thread, which stands for the interface thread.
class ThreadExecutor final : public PickRefreshExecutor {
 public:
  ~ThreadExecutor() override {
    for (std::thread& t : workers_) t.join();
  }
  void run(Lookup lookup) override {
    std::lock_guard lock(mutex_);
    ++active_;
    workers_.emplace_back([this, lookup = std::move(lookup)] {
      auto then = lookup();
      std::lock_guard done(mutex_);
      posted_.push_back(std::move(then));
      --active_;
      changed_.notify_all();
    });
  }
  // Runs posted work until `done` holds; false after 10 s without it.
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      std::function<void()> next;
      {
        std::unique_lock lock(mutex_);
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Look again now and then: what the test waits for may happen on a
        // worker without anything being posted.
        if (!changed_.wait_for(lock, std::chrono::milliseconds(5),
                               [&] { return !posted_.empty(); })) {
          continue;
        }
        next = std::move(posted_.front());
        posted_.pop_front();
      }
      next();
    }
    return true;
  }
  // Runs posted work until no look-up runs and nothing is posted.
  void drain() {
    for (;;) {
      std::function<void()> next;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !posted_.empty() || active_ == 0; });
        if (posted_.empty()) return;
        next = std::move(posted_.front());
        posted_.pop_front();
      }
      next();
    }
  }

 private:
  int active_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> posted_;
  std::vector<std::thread> workers_;
};

class FakeHost final : public PickRefreshHost {
 public:
  ReviewItem item{"/music/Night Drive.mp3", 7};
  bool listed = true;
  bool online = true;
  int pushes = 0;
  std::vector<std::function<void()>> waiting;

  ReviewItem* pickedItem(int id, int generation) override {
    return listed && id == item.id && generation == item.artworkFetchToken ? &item : nullptr;
  }
  bool pathSatisfied() const override { return online; }
  void settleProposal(ReviewItem& row) override {
    auto settled = ProposalRules::settled(row.proposed, row.current, row.storeGenres, row.edits);
    row.proposed = settled.proposed;
    row.diff = settled.diff;
  }
  void scheduleModelPush() override { ++pushes; }
  void waitForConnection(std::function<void()> resumed) override {
    waiting.push_back(std::move(resumed));
  }
  bool isAlreadyFullyTagged(const ReviewItem&) const override { return false; }
  bool alignAlbumCovers() override { return false; }
  void renewDoneLineIfShown() override {}

  // The connection is back: every waiting pick goes on.
  void resume() {
    auto resumed = std::move(waiting);
    waiting.clear();
    for (auto& r : resumed) r();
  }
};

const std::string kGroupA = "0f3c1c2d-4b5a-4c6d-8e7f-90a1b2c3d4e5";
const std::string kGroupB = "1a2b3c4d-4b5a-4c6d-8e7f-90a1b2c3d4e5";

Candidate nightDriveCandidate(const std::string& group, const std::string& album) {
  Candidate c;
  c.recordingID = "cccccccc-0000-4000-8000-000000000001";
  c.title = "Night Drive";
  c.artistCredit = "The Quiet Hours";
  c.artists = {"The Quiet Hours"};
  c.releaseGroupID = group;
  c.releaseGroupTitle = album;
  ReleaseGroupRef g;
  g.id = group;
  g.title = album;
  g.primaryType = "Album";
  g.type = "Album";
  c.releaseGroups = {g};
  return c;
}

class PickRefreshTest : public ::testing::Test {
 protected:
  PickRefreshTest() {
    ::setenv(ConnectionWait::cutOffTraceVariable, trace.c_str(), 1);
    host->item.current.title = "night drive";
    host->item.current.artist = "The Quiet Hours";
    host->item.current.album = "Old Songs";
    host->item.status = ReviewItem::Status::ready;
  }
  ~PickRefreshTest() override {
    released = true;
    ::unsetenv(ConnectionWait::cutOffTraceVariable);
  }

  // A pick of Night Drive on `album`: the proposal built from the candidate,
  // then the refresh started under the row's next generation.
  void pick(const std::string& group, const std::string& album) {
    ReviewItem& item = host->item;
    item.proposed = item.current;
    item.proposed.title = "Night Drive";
    item.proposed.album = album;
    host->settleProposal(item);
    item.artworkFetchInFlight = true;
    item.artworkSearchEnded = false;
    item.pickCutOffs = 0;
    ++item.artworkFetchToken;

    MatchPipeline::Parts parts;
    parts.albumBrowser = db;
    PickRefresh::Inputs in{MatchPipeline(parts)};
    in.coverCandidate = in.lookupCandidate = nightDriveCandidate(group, album);
    in.current = item.current;
    in.rowAlbum = album;
    in.dateGroup = group;
    in.trackGroup = group;
    in.fileDuration = 241;
    in.generation = item.artworkFetchToken;
    in.itemID = item.id;
    in.fileName = "Night Drive.mp3";
    PickRefresh::start(std::move(in), host, executor);
  }

  bool settles() {
    return executor->runUntil(
        [&] { return host->item.artworkSearchEnded || !host->waiting.empty(); });
  }

  std::string traceText() const {
    std::FILE* f = std::fopen(trace.c_str(), "r");
    if (!f) return {};
    std::string text;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
    std::fclose(f);
    return text;
  }

  void placeOn(const std::string& group, AlbumTrackPlace place) {
    db->script<std::optional<AlbumTrackPlace>>("albumTrackPlace")
        .on(group + "|cccccccc-0000-4000-8000-000000000001|Night Drive|241", place);
  }

  std::atomic<bool> released{false};
  test::TempDir folder;
  std::string trace = folder.file("cutoff.log");
  std::shared_ptr<test::ScriptedMusicDatabase> db = std::make_shared<test::ScriptedMusicDatabase>();
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::shared_ptr<ThreadExecutor> executor = std::make_shared<ThreadExecutor>();
};

TEST_F(PickRefreshTest, FindingsAreWrittenAndSettledUnderTypedValues) {
  db->script<std::optional<std::string>>("firstReleaseDate").on(kGroupA, std::string("1998-03-02"));
  placeOn(kGroupA, {1, 2, 4, 11});
  TagEdits edits;
  edits.title = "Night Drive (Home Cut)";
  host->item.edits = edits;

  pick(kGroupA, "Lanterns");
  ASSERT_TRUE(settles());
  const TagSet& p = host->item.proposed;
  EXPECT_EQ(p.releaseDate, "1998-03-02");
  EXPECT_EQ(p.year, 1998);
  EXPECT_EQ(p.trackNumber, 4);
  EXPECT_EQ(p.trackTotal, 11);
  EXPECT_EQ(p.discNumber, 1);
  EXPECT_EQ(p.discTotal, 2);
  EXPECT_EQ(p.title, "Night Drive (Home Cut)");
  EXPECT_EQ(host->item.diff, TagDiff::between(host->item.current, p));
  EXPECT_FALSE(host->item.artworkFetchInFlight);
  EXPECT_FALSE(host->item.artworkSearchCutOff);
  EXPECT_FALSE(host->item.artwork);
  EXPECT_EQ(traceText(), "");
}

TEST_F(PickRefreshTest, ANewerPickSupersedesTheOlderOne) {
  db->script<std::optional<std::string>>("firstReleaseDate")
      .on(kGroupA, std::string("1998-03-02"))
      .on(kGroupB, std::string("2005-09-09"));
  placeOn(kGroupA, {1, 1, 3, 10});
  placeOn(kGroupB, {1, 1, 8, 12});

  // The first pick's track place answers only after the second pick has
  // settled.
  db->onCall = [this](const std::string& call) {
    if (call.rfind("albumTrackPlace(" + kGroupA, 0) != 0) return;
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  pick(kGroupA, "Lanterns");
  ASSERT_TRUE(executor->runUntil([&] { return db->calls("albumTrackPlace").size() == 1; }));
  pick(kGroupB, "Lanterns Live");
  ASSERT_TRUE(settles());
  released = true;
  executor->drain();

  const TagSet& p = host->item.proposed;
  EXPECT_EQ(p.album, "Lanterns Live");
  EXPECT_EQ(p.releaseDate, "2005-09-09");
  EXPECT_EQ(p.trackNumber, 8);
  EXPECT_EQ(p.trackTotal, 12);
}

TEST_F(PickRefreshTest, ARowThatLeftTheListIsNotWritten) {
  db->script<std::optional<std::string>>("firstReleaseDate").on(kGroupA, std::string("1998-03-02"));
  pick(kGroupA, "Lanterns");
  host->listed = false;
  executor->drain();
  EXPECT_EQ(host->item.proposed.releaseDate, std::nullopt);
  EXPECT_TRUE(host->item.artworkFetchInFlight);
}

// The first release date question records a failure of `service` in the
// bound network record until `failures` have been met.
void failFirst(test::ScriptedMusicDatabase& db, int failures,
               NetworkReach::Service service = NetworkReach::Service::musicDatabase) {
  auto count = std::make_shared<std::atomic<int>>(0);
  db.onCall = [count, failures, service](const std::string& call) {
    if (call.rfind("firstReleaseDate", 0) != 0) return;
    if (count->fetch_add(1) < failures) {
      if (auto box = NetworkReach::current()) box->noteFailure(UrlErrorCode::timedOut, service);
    }
  };
}

TEST_F(PickRefreshTest, OnlineCutOffsWaitTwiceThenSettleWithWhatWasFound) {
  db->script<std::optional<std::string>>("firstReleaseDate").on(kGroupA, std::string("1998-03-02"));
  placeOn(kGroupA, {1, 1, 3, 10});
  failFirst(*db, 100);

  pick(kGroupA, "Lanterns");
  for (int wait = 1; wait <= 2; ++wait) {
    ASSERT_TRUE(settles());
    ASSERT_EQ(host->waiting.size(), 1u) << wait;
    EXPECT_TRUE(host->item.pickWaitsForConnection);
    EXPECT_EQ(host->item.pickCutOffs, wait);
    host->resume();
    EXPECT_FALSE(host->item.pickWaitsForConnection);
  }
  ASSERT_TRUE(settles());
  EXPECT_TRUE(host->waiting.empty());
  // The third run's cut-off, and its missing cover, counted too.
  EXPECT_EQ(host->item.pickCutOffs, 4);
  EXPECT_TRUE(host->item.artworkSearchEnded);
  EXPECT_TRUE(host->item.artworkSearchCutOff);
  EXPECT_EQ(host->item.proposed.trackNumber, 3);  // what the cut-off runs found stays
  const std::string line = "\tpick waits for the connection: Night Drive.mp3\n";
  const std::string text = traceText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find(line), std::string::npos) << text;
}

// A cover or store host that does not answer costs the cover alone: the
// pick's findings stand, its search ends at once as unanswered so that the
// row can be applied, and the cover alone is asked again.
TEST_F(PickRefreshTest, AnUnansweredCoverHostDoesNotHoldThePick) {
  db->script<std::optional<std::string>>("firstReleaseDate").on(kGroupA, std::string("1998-03-02"));
  placeOn(kGroupA, {1, 1, 3, 10});
  failFirst(*db, 100, NetworkReach::Service::other);

  pick(kGroupA, "Lanterns");
  ASSERT_TRUE(settles());
  EXPECT_FALSE(host->item.pickWaitsForConnection);
  EXPECT_FALSE(host->item.artworkFetchInFlight);
  EXPECT_TRUE(host->item.artworkSearchEnded);
  EXPECT_TRUE(host->item.artworkSearchCutOff);
  EXPECT_EQ(host->item.proposed.releaseDate, "1998-03-02");
  EXPECT_EQ(host->item.proposed.trackNumber, 3);
  EXPECT_EQ(db->calls("firstReleaseDate").size(), 1u);

  // The cover alone is asked again once the connection is judged; this time
  // nothing fails.
  ASSERT_EQ(host->waiting.size(), 1u);
  host->resume();
  executor->drain();
  EXPECT_TRUE(host->waiting.empty());
  EXPECT_FALSE(host->item.artworkSearchCutOff);
  EXPECT_EQ(db->calls("firstReleaseDate").size(), 1u);
  const std::string text = traceText();
  EXPECT_NE(text.find("\tpick cover asks again: Night Drive.mp3\n"), std::string::npos) << text;
}

TEST_F(PickRefreshTest, OfflineFailuresDoNotCountAndThePickCompletesOnceBack) {
  db->script<std::optional<std::string>>("firstReleaseDate").on(kGroupA, std::string("1998-03-02"));
  placeOn(kGroupA, {1, 1, 3, 10});
  failFirst(*db, 4);
  host->online = false;

  pick(kGroupA, "Lanterns");
  for (int wait = 1; wait <= 4; ++wait) {
    ASSERT_TRUE(settles());
    ASSERT_EQ(host->waiting.size(), 1u) << wait;
    EXPECT_EQ(host->item.pickCutOffs, 0);
    if (wait == 4) host->online = true;
    host->resume();
  }
  ASSERT_TRUE(settles());
  EXPECT_TRUE(host->waiting.empty());
  EXPECT_FALSE(host->item.artworkSearchCutOff);
  EXPECT_EQ(host->item.proposed.releaseDate, "1998-03-02");
  EXPECT_EQ(host->item.proposed.trackNumber, 3);
}

}  // namespace
}  // namespace orv
