/*
 * Checks the fake clock, whose sleeps only advance a number and are recorded, and the real one,
 * which actually waits. In both, a sleep returns true when it ran its course and false when its
 * stop token was triggered.
 */
#include "support/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

namespace orv {
namespace {

TEST(FakeClock, SleepsMoveVirtualTimeForwardOnly) {
  FakeClock clock(1000.0);
  std::stop_source stop;
  EXPECT_TRUE(clock.sleepFor(2.5, stop.get_token()));
  EXPECT_DOUBLE_EQ(clock.now(), 1002.5);
  EXPECT_TRUE(clock.sleepUntil(1001.0, stop.get_token()));  // already past: no move back
  EXPECT_DOUBLE_EQ(clock.now(), 1002.5);
  // The sleep to a time already past is recorded as well, though it moved nothing; the cancelled
  // one below is not.
  ASSERT_EQ(clock.sleeps().size(), 2u);
  EXPECT_DOUBLE_EQ(clock.sleeps()[0].from, 1000.0);
  EXPECT_DOUBLE_EQ(clock.sleeps()[0].target, 1002.5);

  stop.request_stop();
  EXPECT_FALSE(clock.sleepFor(10, stop.get_token()));
  EXPECT_DOUBLE_EQ(clock.now(), 1002.5);
  EXPECT_EQ(clock.sleeps().size(), 2u);
}

TEST(ContinuousClock, CountsFrom2001AndSleeps) {
  ContinuousClock clock;
  double unixNow = static_cast<double>(std::time(nullptr));
  // 978307200 is the number of seconds from 1970 to the start of 2001 in UTC. The tolerance covers
  // std::time giving whole seconds only.
  EXPECT_NEAR(clock.now(), unixNow - 978307200.0, 2.0);

  double before = clock.now();
  EXPECT_TRUE(clock.sleepFor(0.05, {}));
  EXPECT_GE(clock.now() - before, 0.05);
  // A negative duration counts as a finished sleep, not a cancelled one.
  EXPECT_TRUE(clock.sleepFor(-1, {}));
}

TEST(ContinuousClock, ASleepEndsWhenItsTaskIsCancelled) {
  std::stop_source stop;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request_stop();
  });
  // Would hold the test for a minute if cancellation did not wake it.
  EXPECT_FALSE(Clock::system().sleepFor(60, stop.get_token()));
  canceller.join();
  EXPECT_FALSE(Clock::system().sleepFor(60, stop.get_token()));  // already cancelled
}

}  // namespace
}  // namespace orv
