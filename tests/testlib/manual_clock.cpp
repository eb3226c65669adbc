/*
 * Keeps a hand-moved time under one mutex, with one condition variable serving both sleepers and
 * waitForSleepers.
 */
#include "testlib/manual_clock.h"

namespace orv::test {

double ManualClock::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

bool ManualClock::sleepUntil(double target, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  ++sleepers_;
  // Wakes waitForSleepers, so a test can advance the time knowing the sleep has begun.
  changed_.notify_all();
  const bool reached = changed_.wait(lock, stop, [&] { return now_ >= target; });
  --sleepers_;
  return reached;
}

void ManualClock::advance(double seconds) {
  std::lock_guard lock(mutex_);
  now_ += seconds;
  changed_.notify_all();
}

void ManualClock::waitForSleepers(int count) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return sleepers_ >= count; });
}

}  // namespace orv::test
