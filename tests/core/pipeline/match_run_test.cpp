/*
 * Drives a run over a list of songs with scripted look-ups, a fake clock and a settable network
 * path, so threads are real but pauses and connection are not. Look-ups go ahead in parallel,
 * while progress and results reach the caller on its own thread. A cut-off song is tried again
 * after a pause; one that still waits is held until a following song shows whether the database
 * can be reached. The fixture turns callbacks into strings, and the tests compare these with the
 * trace and the pauses.
 */
#include "pipeline/match_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/task_context.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using Kind = ConnectionWait::Kind;
using Code = UrlErrorCode;

TagSet tagsOf(const std::string& title) {
  TagSet tags;
  tags.title = title;
  return tags;
}

// Look-up results as the run judges them.
ProcessedFile clean(const std::string& title) {
  // Reached is true and no failure is set. Such a song is not tried again, and it proves the
  // database reachable, which settles a song held before it.
  IdentificationService::ReviewRow row;
  row.current = tagsOf(title);
  row.verdict.isConfident = true;
  return ProcessedFile{MatchOutcome{MatchOutcome::Identified{row, std::nullopt, false}}, true,
                       std::nullopt};
}
// Identified although a music-database transfer failed; `withMatch` gives the
// row an option.
ProcessedFile cutOff(const std::string& title, bool withMatch, Code code = Code::timedOut) {
  // Identified, yet with a failure and nothing reached: this combination makes the run pause and
  // look the song up again.
  IdentificationService::ReviewRow row;
  row.current = tagsOf(title);
  // An empty option will do, because the expected text only tells whether the list has entries.
  if (withMatch) row.options.push_back({});
  return ProcessedFile{MatchOutcome{MatchOutcome::Identified{row, std::nullopt, false}}, false,
                       code};
}
// Already judged as waiting by the look-up itself, so the run holds it at once, without the pause
// and second try of a cut-off song.
ProcessedFile waiting(const std::string& title, Kind kind = Kind::unreachable) {
  return ProcessedFile{MatchOutcome{MatchOutcome::Waiting{kind, tagsOf(title)}}, false,
                       Code::timedOut};
}
// Neither reached nor failed on the network: the song says nothing about the connection and leaves
// a held song held.
ProcessedFile unreadable() {
  return ProcessedFile{MatchOutcome{MatchOutcome::Failed{"unreadable", std::nullopt}}, false,
                       std::nullopt};
}

// Answers each file's look-ups from a script, in turn (the last answer
// repeats), and logs them. A file may be made to wait for another file's
// look-up to finish, or to wait until its task is cancelled.
class ScriptedLookups {
 public:
  // Filled before the run starts. A file that is looked up needs an entry with at least one
  // answer; a missing entry makes at() throw.
  std::map<std::string, std::vector<ProcessedFile>> answers;
  // The other file must be among the look-ups in flight at the same time, otherwise the wait does
  // not end.
  std::map<std::string, std::string> waitsFor;  // file -> file that must finish first
  std::set<std::string> blockUntilCancelled;

  // Called from several look-up threads at once. One lock guards the whole body and is given up
  // only while waiting, which lets the other look-ups go on.
  ProcessedFile operator()(const std::string& url) {
    std::unique_lock lock(mutex_);
    // Logged before any waiting, so a test can see that a look-up has begun while it is still
    // blocked.
    started_.push_back(url);
    changed_.notify_all();
    if (auto other = waitsFor.find(url); other != waitsFor.end()) {
      changed_.wait(lock, [&] { return finished_.count(other->second) > 0; });
    }
    if (blockUntilCancelled.count(url)) {
      // The token of the task this look-up runs in, through which the run's cancellation arrives.
      std::stop_token stop = TaskContext::currentStopToken();
      std::condition_variable_any cv;
      // The condition is never true and nobody notifies this variable, so only a stop request ends
      // the wait. A run that failed to cancel the look-up would hang here.
      cv.wait(lock, stop, [] { return false; });
      cancelled_.push_back(url);
    }
    // Counts tries for each file, and the index is capped at the last answer: with two answers,
    // tries 0, 1 and 2 take entries 0, 1 and 1.
    std::size_t turn = calls_[url]++;
    const auto& script = answers.at(url);
    ProcessedFile answer = script[std::min(turn, script.size() - 1)];
    // Marked only after the waits, so a chain of waiting files finishes in the reverse order. A
    // cancelled look-up counts as finished too.
    finished_.insert(url);
    changed_.notify_all();
    return answer;
  }

  // Clears answers and logs for the next case but leaves the waiting and blocking rules in place.
  void reset() {
    std::lock_guard lock(mutex_);
    answers.clear();
    started_.clear();
    cancelled_.clear();
    finished_.clear();
    calls_.clear();
  }

  // Waits for the start and does not just look once, because a launched look-up may not have got
  // to its log entry yet. Returns false when the time runs out.
  bool hasStarted(const std::string& url, std::chrono::milliseconds within) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, within, [&] {
      return std::find(started_.begin(), started_.end(), url) != started_.end();
    });
  }
  // A file that was never looked up gives 0.
  int calls(const std::string& url) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(calls_[url]);
  }
  // Returns a copy made under the lock, so the caller can go through it while look-ups still add
  // entries.
  std::vector<std::string> started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  std::vector<std::string> cancelled() {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<std::string> started_;
  std::vector<std::string> cancelled_;
  std::set<std::string> finished_;
  std::map<std::string, std::size_t> calls_;
};

// One line of text per outcome, so an expected run can be written as a list of strings. A missing
// title or missing tags appear as "-", and "with match" means that the row has options.
std::string describe(const MatchOutcome& outcome) {
  if (const auto* found = outcome.identified()) {
    return "identified " + found->row.current.title.value_or("-") +
           (found->row.options.empty() ? "" : " with match");
  }
  if (const auto* failed = outcome.failed()) {
    return "failed " + (failed->current ? failed->current->title.value_or("-") : "-") + ": " +
           failed->reason;
  }
  // Not tested for null: an outcome that is neither identified nor failed is a waiting one.
  const auto* wait = outcome.waiting();
  return std::string("waiting ") + (wait->kind == Kind::offline ? "offline " : "unreachable ") +
         wait->current.title.value_or("-");
}

// A run over files "0.mp3", "1.mp3", ... that records every callback in order,
// with the trace switched on.
class MatchRunTest : public ::testing::Test {
 protected:
  // The variable must be set before the run that is to write the trace.
  void SetUp() override { ::setenv(ConnectionWait::cutOffTraceVariable, trace_.c_str(), 1); }
  // Removed again so that later tests in the same process do not write to this trace.
  void TearDown() override { ::unsetenv(ConnectionWait::cutOffTraceVariable); }

  static std::string file(int i) { return "/music/" + std::to_string(i) + ".mp3"; }

  // Runs over `count` files; `stopAt` cancels the run inside the progress
  // report of that position.
  std::vector<std::string> run(int count, std::optional<std::size_t> stopAt = {}) {
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i) urls.push_back(file(i));
    std::vector<std::string> events;
    std::stop_source stop;
    // Both callbacks are checked against this thread. That is also why the list of events needs no
    // lock.
    const auto caller = std::this_thread::get_id();
    // Wrapped in a lambda because the scripted look-ups hold a mutex and cannot be copied into the
    // run.
    MatchRun matchRun([this](const std::string& url) { return lookups(url); }, clock, path);
    matchRun.run(
        urls,
        [&](std::size_t i, std::size_t total, const std::string& url) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          EXPECT_EQ(total, urls.size());
          EXPECT_EQ(url, urls[i]);
          events.push_back("progress " + std::to_string(i));
          if (onProgress) onProgress(i);
          // Asked for after the event is recorded, so the list ends with this progress entry if
          // the run delivers nothing more.
          if (stopAt && *stopAt == i) stop.request_stop();
        },
        [&](std::size_t i, const std::string& url, const MatchOutcome& outcome) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          EXPECT_EQ(url, urls[i]);
          events.push_back("result " + std::to_string(i) + " " + describe(outcome));
        },
        stop.get_token());
    return events;
  }

  // The trace lines without their time field.
  std::vector<std::string> traceLines() const {
    std::vector<std::string> lines;
    // No file exists when nothing was traced, which counts as no lines.
    if (!std::filesystem::exists(trace_)) return lines;
    auto bytes = test::readFile(trace_);
    std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      EXPECT_NE(line.find('\t'), std::string::npos) << line;
      // The time is the field before the first tab and changes from run to run, so it is cut off.
      lines.push_back(line.substr(line.find('\t') + 1));
      start = end + 1;
    }
    return lines;
  }

  // Declared before the trace path, whose initialiser uses it.
  test::TempDir dir_;
  std::string trace_ = dir_.file("cutoff.log");
  ScriptedLookups lookups;
  // Records each pause with its start and target, so the tests can check its length without
  // waiting for it.
  FakeClock clock;
  SettableNetworkPath path;
  // Empty unless a test sets it; called inside each progress report, before a stop is requested.
  std::function<void(std::size_t)> onProgress;
};

TEST_F(MatchRunTest, AnEmptyListCallsNothing) {
  EXPECT_TRUE(run(0).empty());
  EXPECT_TRUE(lookups.started().empty());
}

TEST_F(MatchRunTest, CleanSongsComeInFileOrderWithThreeInFlight) {
  for (int i = 0; i < 5; ++i) lookups.answers[file(i)] = {clean(std::to_string(i))};
  onProgress = [&](std::size_t i) {
    // Songs up to i + 2 were launched before this report, none beyond.
    std::size_t ahead = std::min<std::size_t>(i + 2, 4);
    EXPECT_TRUE(lookups.hasStarted(file(static_cast<int>(ahead)), std::chrono::seconds(10)))
        << "song " << ahead << " at the report of " << i;
    // Only the reports of 0 and 1 have a song three places ahead to check.
    if (i + 3 < 5) {
      auto started = lookups.started();
      EXPECT_EQ(std::count(started.begin(), started.end(), file(static_cast<int>(i + 3))), 0);
    }
  };
  EXPECT_EQ(run(5),
            (std::vector<std::string>{
                "progress 0", "result 0 identified 0", "progress 1", "result 1 identified 1",
                "progress 2", "result 2 identified 2", "progress 3", "result 3 identified 3",
                "progress 4", "result 4 identified 4"}));
  // Looking ahead must not cause a second look-up when no song is held.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lookups.calls(file(i)), 1);
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_TRUE(traceLines().empty());
}

TEST_F(MatchRunTest, ResultsArrivingBackwardsAreDeliveredInOrder) {
  for (int i = 0; i < 3; ++i) lookups.answers[file(i)] = {clean(std::to_string(i))};
  // Song 0 waits for 1 and 1 for 2, so they finish as 2, 1, 0. This works only because all three
  // are in flight together; with fewer the chain would never resolve.
  lookups.waitsFor = {{file(0), file(1)}, {file(1), file(2)}};
  EXPECT_EQ(run(3), (std::vector<std::string>{"progress 0", "result 0 identified 0", "progress 1",
                                              "result 1 identified 1", "progress 2",
                                              "result 2 identified 2"}));
}

// The connection scenarios of the held-song rules, each a list of songs with
// their look-up answers in turn, the deliveries and the trace lines.
TEST_F(MatchRunTest, CutOffSongsAreRetriedAndWaitingSongsHeld) {
  // The outer list holds the songs, the inner one a song's answers for its first and later tries.
  // Pauses counts the waits before a second try, one for each cut-off song looked up again.
  struct Case {
    const char* name;
    std::vector<std::vector<ProcessedFile>> songs;
    std::vector<std::string> events;
    std::vector<std::string> trace;
    std::size_t pauses;
  };
  // A held song is settled by what follows. At the end of the list it shows its match or, without
  // one, waits. When the next song reaches the database it shows its match or fails alone. When
  // the next song waits as well, both wait and the run stops, so song c is never reported. An
  // unreadable song settles nothing and is delivered ahead of the held one.
  const std::vector<Case> cases = {
      {"a cut-off song whose second try is whole",
       {{cutOff("a", true), clean("a")}},
       {"progress 0", "result 0 identified a"},
       {"song cut off mid-lookup (-1001), looked up again: 0.mp3", "second try whole: 0.mp3"},
       1},
      {"the last song cut off twice shows the match it found",
       {{clean("a")}, {cutOff("b", true)}},
       {"progress 0", "result 0 identified a", "progress 1", "result 1 identified b with match"},
       {"song cut off mid-lookup (-1001), looked up again: 1.mp3", "second try waits: 1.mp3",
        "last song held shows the match it found: 1.mp3"},
       1},
      {"a song cut off twice without a match waits at the end of the list",
       {{cutOff("a", false, Code::cannotFindHost)}},
       {"progress 0", "result 0 waiting unreachable a"},
       {"song cut off mid-lookup (-1003), looked up again: 0.mp3", "second try waits: 0.mp3"},
       1},
      {"the next song reaches the database: the held song shows its match",
       {{cutOff("a", true)}, {clean("b")}},
       {"progress 0", "progress 1", "result 0 identified a with match", "result 1 identified b"},
       {"song cut off mid-lookup (-1001), looked up again: 0.mp3", "second try waits: 0.mp3",
        "next song reached the database: held song shows the match it found: 0.mp3"},
       1},
      {"a waiting song without a match fails alone when the next song reaches the database",
       {{waiting("a")}, {clean("b")}},
       {"progress 0", "progress 1", std::string("result 0 failed a: ") + MatchRun::heldSongFailure,
        "result 1 identified b"},
       {"next song reached the database: held song fails alone: 0.mp3"},
       0},
      {"an unreadable song neither releases nor stops: it comes first",
       {{waiting("a")}, {unreadable()}, {clean("c")}},
       {"progress 0", "progress 1", "result 1 failed -: unreadable", "progress 2",
        std::string("result 0 failed a: ") + MatchRun::heldSongFailure, "result 2 identified c"},
       {"next song reached the database: held song fails alone: 0.mp3"},
       0},
      {"a held song with a match followed by a waiting song: both wait",
       {{cutOff("a", true)}, {waiting("b", Kind::offline)}, {clean("c")}},
       {"progress 0", "progress 1", "result 0 waiting unreachable a", "result 1 waiting offline b"},
       {"song cut off mid-lookup (-1001), looked up again: 0.mp3", "second try waits: 0.mp3",
        "two songs in a row could not reach the database: both wait, run stops: 1.mp3"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lookups.reset();
    for (std::size_t i = 0; i < c.songs.size(); ++i) {
      lookups.answers[file(static_cast<int>(i))] = c.songs[i];
    }
    // Each case must read only its own lines, since the path of the trace is the same for all.
    std::filesystem::remove(trace_);
    // The clock is shared by the cases and keeps its old pauses, so only those added after this
    // count belong to the case.
    const std::size_t pausesBefore = clock.sleeps().size();

    EXPECT_EQ(run(static_cast<int>(c.songs.size())), c.events);
    EXPECT_EQ(traceLines(), c.trace);
    auto sleeps = clock.sleeps();
    ASSERT_EQ(sleeps.size() - pausesBefore, c.pauses);
    for (std::size_t s = pausesBefore; s < sleeps.size(); ++s) {
      EXPECT_DOUBLE_EQ(sleeps[s].target - sleeps[s].from, MatchRun::cutOffPause);
    }
  }
}

// The second song is first looked up ahead, while the first is still open, and is unreadable then.
// As the first is now held, that early result is dropped and the song is looked up once more; the
// clean second answer settles the held song.
TEST_F(MatchRunTest, WhileASongIsHeldEverySongIsLookedUpAgain) {
  lookups.answers[file(0)] = {waiting("a")};
  lookups.answers[file(1)] = {unreadable(), clean("b")};
  EXPECT_EQ(run(2), (std::vector<std::string>{
                        "progress 0", "progress 1",
                        std::string("result 0 failed a: ") + MatchRun::heldSongFailure,
                        "result 1 identified b"}));
  EXPECT_EQ(lookups.calls(file(1)), 2);
}

TEST_F(MatchRunTest, TwoWaitingSongsInARowStopTheRunAndCancelTheLookUpsAhead) {
  for (int i = 0; i < 8; ++i) lookups.answers[file(i)] = {clean(std::to_string(i))};
  lookups.answers[file(2)] = {waiting("2")};
  lookups.answers[file(3)] = {waiting("3")};
  // When song 3 stops the run, 4 and 5 are the two look-ups ahead. They end only by being
  // cancelled, so a run that merely waited for them would never return.
  lookups.blockUntilCancelled = {file(4), file(5)};
  EXPECT_EQ(run(8), (std::vector<std::string>{"progress 0", "result 0 identified 0", "progress 1",
                                              "result 1 identified 1", "progress 2", "progress 3",
                                              "result 2 waiting unreachable 2",
                                              "result 3 waiting unreachable 3"}));
  EXPECT_EQ(traceLines(),
            (std::vector<std::string>{
                "two songs in a row could not reach the database: both wait, run stops: 3.mp3"}));
  // The look-ups of 4 and 5 were under way; they were cancelled and ended
  // before the run returned. 6 and 7 were never started.
  auto cancelled = lookups.cancelled();
  // The two threads may be cancelled in either order, so the list is sorted before it is compared.
  std::sort(cancelled.begin(), cancelled.end());
  EXPECT_EQ(cancelled, (std::vector<std::string>{file(4), file(5)}));
  EXPECT_EQ(lookups.calls(file(6)) + lookups.calls(file(7)), 0);
}

// Song 1 is held when the stop comes at the report of song 2. Neither of them gets a result,
// although song 2 has a clean answer.
TEST_F(MatchRunTest, CancellationDeliversNothingMoreNotEvenAHeldSong) {
  for (int i = 0; i < 6; ++i) lookups.answers[file(i)] = {clean(std::to_string(i))};
  lookups.answers[file(1)] = {waiting("1")};
  // These two are in flight behind song 2 and must be cancelled; song 5 lies beyond the three and
  // must never start.
  lookups.blockUntilCancelled = {file(3), file(4)};
  EXPECT_EQ(run(6, 2), (std::vector<std::string>{"progress 0", "result 0 identified 0",
                                                 "progress 1", "progress 2"}));
  EXPECT_EQ(lookups.cancelled().size(), 2u);
  EXPECT_EQ(lookups.calls(file(5)), 0);
}

TEST_F(MatchRunTest, ASystemThatIsOfflineMakesTheWaitOffline) {
  path.setOnline(false);
  // The one answer repeats, so the second try is cut off too. Online, the same error gives
  // "unreachable", as the table above shows; here the path's offline state decides.
  lookups.answers[file(0)] = {cutOff("a", false, Code::cannotFindHost)};
  EXPECT_EQ(run(1), (std::vector<std::string>{"progress 0", "result 0 waiting offline a"}));
}

// The exception's text becomes the reason and no tags are given. Songs before and after it are
// delivered as usual, so one broken look-up does not end the run.
TEST_F(MatchRunTest, ALookUpThatThrowsFailsItsSongOnly) {
  MatchRun matchRun(
      [](const std::string& url) -> ProcessedFile {
        if (url == "b") throw std::runtime_error("broken");
        return clean(url);
      },
      clock, path);
  std::vector<std::string> results;
  matchRun.run(
      {"a", "b", "c"}, [](std::size_t, std::size_t, const std::string&) {},
      [&](std::size_t, const std::string&, const MatchOutcome& outcome) {
        results.push_back(describe(outcome));
      });
  EXPECT_EQ(results,
            (std::vector<std::string>{"identified a", "failed -: broken", "identified c"}));
}

}  // namespace
}  // namespace orv
