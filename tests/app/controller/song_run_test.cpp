/*
 * Runs runSongs against a recording box and a queue of turns that the test empties by hand, so a
 * run can be watched song by song without an event loop. Harness supplies both and gathers the
 * outcome: the step indexes, the counts the box was told to show, and the stopped flag of the
 * finish callback. Five songs run inside the call and give no run object. Six go through the queue
 * under the box, where a test can press Stop from within a step.
 */
#include "controller/song_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orv {
namespace {

// A box that records what the runner shows and lets the test press Stop.
struct FakeBox final : SongRunBox {
  // Kept apart from the box, which the runner owns once it is made, so the record stays readable
  // whatever becomes of the box.
  struct State {
    bool opened = false;
    bool closedByRunner = false;
    std::int64_t total = 0;
    bool undo = false;
    std::vector<std::int64_t> shown;
    Ended ended;
  };
  explicit FakeBox(std::shared_ptr<State> state) : state(std::move(state)) {}
  void open(Ended ended) override {
    state->opened = true;
    state->ended = std::move(ended);
  }
  void setDone(std::int64_t done) override { state->shown.push_back(done); }
  void close() override {
    state->closedByRunner = true;
    // The exchange empties the callback before calling it, so it runs once whether close or
    // pressStop comes first. True stands for the runner's own close, false for Stop.
    if (auto ended = std::exchange(state->ended, nullptr)) ended(true);
  }
  void pressStop() {
    if (auto ended = std::exchange(state->ended, nullptr)) ended(false);
  }
  std::shared_ptr<State> state;
};

// The event loop: posted closures run one per turn, when the test says.
struct Turns {
  std::deque<std::function<void()>> queue;
  SongRun::Post post() {
    return [this](std::function<void()> f) { queue.push_back(std::move(f)); };
  }
  void runAll() {
    while (!queue.empty()) {
      // Taken off the queue before it runs, because the closure may post the next song's turn
      // while it is running.
      auto f = std::move(queue.front());
      queue.pop_front();
      f();
    }
  }
};

struct Harness {
  Turns turns;
  std::shared_ptr<FakeBox::State> box = std::make_shared<FakeBox::State>();
  // Not owned; usable only while the runner keeps its box, as it does during a step.
  FakeBox* boxObject = nullptr;
  std::vector<std::int64_t> steps;
  // Empty until the finish callback runs, so comparing it with false also fails for a run that
  // never finished.
  std::optional<bool> finished;

  SongRunBoxFactory factory() {
    return [this](std::int64_t total, bool undo) {
      box->total = total;
      box->undo = undo;
      auto made = std::make_unique<FakeBox>(box);
      boxObject = made.get();
      return made;
    };
  }
  std::shared_ptr<SongRun> run(std::int64_t n, std::function<void(std::int64_t)> extra = {}) {
    return runSongs(
        n, false, factory(), turns.post(),
        [this, extra](std::int64_t i) {
          steps.push_back(i);
          if (extra) extra(i);
        },
        [this](bool stopped) { finished = stopped; });
  }
};

TEST(SongRun, FiveSongsRunAtOnceWithoutABox) {
  Harness h;
  EXPECT_EQ(h.run(5), nullptr);
  EXPECT_EQ(h.steps, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(h.finished, false);
  EXPECT_FALSE(h.box->opened);
  EXPECT_TRUE(h.turns.queue.empty());
}

TEST(SongRun, SixSongsRunOnePerTurnUnderTheBox) {
  Harness h;
  auto run = h.run(6);
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(h.box->opened);
  EXPECT_EQ(h.box->total, 6);
  EXPECT_TRUE(h.steps.empty()) << "nothing runs in the command's own turn";
  h.turns.queue.front()();
  h.turns.queue.pop_front();
  EXPECT_EQ(h.steps.size(), 1u);
  EXPECT_EQ(h.turns.queue.size(), 1u) << "the next song waits for the next turn";
  h.turns.runAll();
  EXPECT_EQ(h.steps.size(), 6u);
  // Seven counts for six songs: 0 before the first, then one after each.
  EXPECT_EQ(h.box->shown, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(h.box->closedByRunner);
  EXPECT_EQ(h.finished, false);
}

TEST(SongRun, StopDuringASongEndsTheRunAfterIt) {
  Harness h;
  auto run = h.run(6, [&h](std::int64_t i) {
    // Index 2 is the third song. It is still completed and counted, so the box last shows 3 and
    // the songs 3 to 5 never start.
    if (i == 2) h.boxObject->pressStop();
  });
  h.turns.runAll();
  EXPECT_EQ(h.steps, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(h.box->shown.back(), 3);
  EXPECT_FALSE(h.box->closedByRunner) << "the user already ended the box";
  EXPECT_EQ(h.finished, true);
  EXPECT_EQ(run->done(), 3);
}

TEST(SongRun, StopDuringTheLastSongIsNotAStop) {
  Harness h;
  auto run = h.run(6, [&h](std::int64_t i) {
    // Index 5 is the last of six, so the press leaves no song undone and the run reports false,
    // not stopped.
    if (i == 5) h.boxObject->pressStop();
  });
  h.turns.runAll();
  EXPECT_EQ(h.steps.size(), 6u);
  EXPECT_EQ(h.finished, false);
}

}  // namespace
}  // namespace orv
