/*
 * Computes each start time from one stored slot: acquire() reads the clock and advances
 * lastGranted_ under the mutex, then sleeps unlocked, while holdOff() moves the same value
 * forward. Clock and sleep are passed in as functions, and on() binds both to one Clock.
 */
#include "web/rate_limiter.h"

#include <algorithm>

#include "support/clock.h"
#include "support/task_context.h"

namespace orv {

RateLimiter::RateLimiter(double minInterval, ClockFunction clock, SleepUntil sleepUntil)
    : minInterval_(minInterval), clock_(std::move(clock)), sleepUntil_(std::move(sleepUntil)) {}

RateLimiter::RateLimiter(double minInterval, SleepUntil sleepUntil)
    : RateLimiter(minInterval, &RateLimiter::defaultClock, std::move(sleepUntil)) {}

std::shared_ptr<RateLimiter> RateLimiter::on(Clock& clock, double minInterval) {
  return std::make_shared<RateLimiter>(
      minInterval, [&clock] { return clock.now(); },
      [&clock](double target, double) {
        clock.sleepUntil(target, TaskContext::currentStopToken());
      });
}

double RateLimiter::acquire() {
  double grant;
  double now;
  {
    std::lock_guard lock(mutex_);
    now = clock_();
    if (!lastGranted_) {
      grant = now;
    } else {
      double candidate = *lastGranted_ + minInterval_;
      // With an interval of 2 and a last slot of 10, a call at 11 gets 12 and a call at 15 gets
      // 15, so idle time earns no burst.
      grant = candidate >= now ? candidate : now;
    }
    lastGranted_ = grant;
  }
  sleepUntil_(grant, now);
  return grant;
}

void RateLimiter::holdOff(double seconds) {
  std::lock_guard lock(mutex_);
  // The interval is taken off because acquire() adds it back: interval 2, time 100 and 5 seconds
  // store 103, so the next slot is 105.
  double until = std::max(seconds, 0.0) + clock_() - minInterval_;
  lastGranted_ = lastGranted_ ? std::max(*lastGranted_, until) : until;
}

std::optional<double> RateLimiter::lastGranted() const {
  std::lock_guard lock(mutex_);
  return lastGranted_;
}

double RateLimiter::defaultClock() {
  return Clock::system().now();
}

void RateLimiter::wallClockSleep(double target, double now) {
  double seconds = target - now;
  if (!(seconds > 0)) return;
  Clock::system().sleepFor(seconds, TaskContext::currentStopToken());
}

}  // namespace orv
