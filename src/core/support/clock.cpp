/*
 * Supplies time on the 2001 base, from the system or from a value moved by hand. The system
 * variant reads the wall clock once and then adds elapsed boot time, so later corrections of the
 * wall clock do not move it. The fake one guards its time and its recorded sleeps with one mutex.
 */
#include "support/clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace orv {

namespace {

double readClock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

Clock& Clock::system() {
  // Built at the first call, which is when the wall clock is read.
  static ContinuousClock clock;
  return clock;
}

ContinuousClock::ContinuousClock()
    : wallAtStart_(readClock(CLOCK_REALTIME) - kSecondsFrom1970To2001),
      bootAtStart_(readClock(CLOCK_BOOTTIME)) {}

double ContinuousClock::now() {
  // Started at wall 800000000 and boot 50, a boot reading of 80 gives 800000030.
  return wallAtStart_ + (readClock(CLOCK_BOOTTIME) - bootAtStart_);
}

bool ContinuousClock::sleepUntil(double target, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  for (;;) {
    if (stop.stop_requested()) return false;
    double remaining = target - now();
    // Written as a negation so that a NaN target returns at once instead of looping.
    if (!(remaining > 0)) return true;
    // The condition variable waits on the monotonic clock, which stops while
    // the machine sleeps; waking at least once a minute re-reads the
    // continuous clock so a suspend does not stretch the wait.
    auto slice = std::chrono::duration<double>(std::min(remaining, 60.0));
    // Nothing notifies this local variable: only the stop token or the timeout ends a slice. A
    // wait of 150 seconds runs as 60, 60 and 30.
    wake.wait_for(lock, stop, std::chrono::duration_cast<std::chrono::nanoseconds>(slice),
                  [] { return false; });
  }
}

FakeClock::FakeClock(double start) : now_(start) {}

double FakeClock::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

bool FakeClock::sleepUntil(double target, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  std::lock_guard lock(mutex_);
  sleeps_.push_back({now_, target});
  // A target in the past leaves the time alone but is still recorded.
  now_ = std::max(now_, target);
  return true;
}

void FakeClock::advance(double seconds) {
  std::lock_guard lock(mutex_);
  now_ += seconds;
}

void FakeClock::set(double time) {
  std::lock_guard lock(mutex_);
  now_ = time;
}

std::vector<FakeClock::Sleep> FakeClock::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

}  // namespace orv
