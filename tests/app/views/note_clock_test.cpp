// The turning note's clock: its steps, and the pushes it holds for them.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "views/note_clock.h"
#include "views/review_model.h"

namespace orv {
namespace {

constexpr int kStepMs = NoteClock::turnMs / NoteClock::steps;

TEST(NoteClockTest, AStillClockLandsAPushAtOnce) {
  NoteClock clock;
  int landed = 0;
  clock.pace(&landed, [&] { ++landed; });
  EXPECT_EQ(landed, 1);
  EXPECT_EQ(clock.step(), 0);
}

TEST(NoteClockTest, PushesWaitForTheNextStepAndLandRightAfterIt) {
  NoteClock clock;
  std::vector<std::string> log;
  QObject::connect(&clock, &NoteClock::stepped,
                   [&] { log.push_back("step " + std::to_string(clock.step())); });
  clock.setRunning(true);
  EXPECT_EQ(clock.step(), 0);
  const int rows = 0;
  const int status = 0;
  clock.pace(&rows, [&] { log.push_back("rows, first"); });
  clock.pace(&status, [&] { log.push_back("status"); });
  clock.pace(&rows, [&] { log.push_back("rows, again"); });  // replaces the first
  EXPECT_TRUE(log.empty());

  QSignalSpy stepped(&clock, &NoteClock::stepped);
  ASSERT_TRUE(stepped.wait(5000));
  EXPECT_EQ(log, (std::vector<std::string>{"step 1", "rows, again", "status"}));
}

TEST(NoteClockTest, StoppingLandsHeldPushesAndStartingAgainBeginsFromRest) {
  NoteClock clock;
  clock.setRunning(true);
  QSignalSpy stepped(&clock, &NoteClock::stepped);
  ASSERT_TRUE(stepped.wait(5000));
  EXPECT_EQ(clock.step(), 1);
  int landed = 0;
  clock.pace(&landed, [&] { ++landed; });
  EXPECT_EQ(landed, 0);
  clock.setRunning(false);
  EXPECT_EQ(landed, 1);
  EXPECT_EQ(clock.step(), 0);
  clock.setRunning(true);
  EXPECT_EQ(clock.step(), 0);
}

TEST(NoteClockTest, APushThatEndsTheWorkStopsTheSteps) {
  NoteClock clock;
  clock.setRunning(true);
  int done = 0;
  clock.pace(&done, [&] {
    ++done;
    clock.setRunning(false);
  });
  QSignalSpy stepped(&clock, &NoteClock::stepped);
  ASSERT_TRUE(stepped.wait(5000));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(clock.running());
  EXPECT_EQ(clock.step(), 0);
  stepped.clear();
  QTest::qWait(3 * kStepMs);
  EXPECT_EQ(stepped.count(), 0);
}

TEST(NoteClockTest, AfterAStallTheNoteGoesOnFromWhereItShouldStand) {
  NoteClock clock;
  clock.setRunning(true);
  // The interface thread busy for two and a half steps.
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * kStepMs / 2));
  QSignalSpy stepped(&clock, &NoteClock::stepped);
  ASSERT_TRUE(stepped.wait(5000));
  EXPECT_GE(clock.step(), 2);
}

TEST(NoteClockTest, TheModelPacesPushesByTheWindowsClockWhileItLasts) {
  ReviewModel model;
  auto clock = std::make_unique<NoteClock>();
  model.setPacer(clock.get());
  int landed = 0;
  model.pace(&landed, [&] { ++landed; });
  EXPECT_EQ(landed, 1);  // the clock stands still
  clock->setRunning(true);
  model.pace(&landed, [&] { ++landed; });
  EXPECT_EQ(landed, 1);
  clock.reset();  // the window goes, with the push it held
  model.pace(&landed, [&] { ++landed; });
  EXPECT_EQ(landed, 2);
}

}  // namespace
}  // namespace orv
