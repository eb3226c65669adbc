#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orv {

class Clock;

// Spaces the starts of requests to one service at least `minInterval` apart
// by handing out reserved time slots: each caller takes the next free slot,
// then waits for it outside the limiter, so the following caller can reserve
// its own slot meanwhile. Times are seconds since 2001-01-01.
class RateLimiter {
 public:
  using ClockFunction = std::function<double()>;
  // Waits until the target time, given the current time. Returns normally
  // also when the wait was cut short by cancellation.
  using SleepUntil = std::function<void(double target, double now)>;

  RateLimiter(double minInterval, ClockFunction clock, SleepUntil sleepUntil);
  // With the default clock (the system clock).
  RateLimiter(double minInterval, SleepUntil sleepUntil);

  // A limiter that reads and sleeps on `clock` (which must outlive it),
  // waking on the calling task's cancellation.
  static std::shared_ptr<RateLimiter> on(Clock& clock, double minInterval);

  // Reserves the next slot and waits until it comes. Returns the slot.
  double acquire();
  // Pushes the next free slot to no earlier than now + seconds (a negative
  // value counts as 0). Never moves a reserved slot back; does not wait.
  void holdOff(double seconds);

  // The latest slot handed out or pushed; absent until the first call.
  std::optional<double> lastGranted() const;
  double minInterval() const { return minInterval_; }

  // The system clock's current time.
  static double defaultClock();
  // Waits target - now seconds on the system clock when that is above 0,
  // waking early (and returning normally) when the task is cancelled.
  static void wallClockSleep(double target, double now);

 private:
  const double minInterval_;
  ClockFunction clock_;
  SleepUntil sleepUntil_;
  mutable std::mutex mutex_;
  std::optional<double> lastGranted_;
};

}  // namespace orv
