#pragma once

#include <mutex>
#include <stop_token>
#include <vector>

namespace orv {

// Time as the web clients count it: seconds since 1 January 2001 00:00:00 UTC.
// The offset from the Unix epoch.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

// The time source of the components that pace, wait and time-stamp. Sleeps
// end early when the stop token is requested.
class Clock {
 public:
  virtual ~Clock() = default;

  // Seconds since 2001-01-01 00:00:00 UTC.
  virtual double now() = 0;
  // Waits until `now()` reaches `target`. Returns false when the wait ended
  // early because `stop` was requested (also when it was requested before),
  // true otherwise.
  virtual bool sleepUntil(double target, std::stop_token stop) = 0;
  bool sleepFor(double seconds, std::stop_token stop) {
    return sleepUntil(now() + seconds, std::move(stop));
  }

  // The process's continuous clock.
  static Clock& system();
};

// A clock that keeps counting while the machine sleeps (CLOCK_BOOTTIME),
// expressed on the 2001 base: the wall-clock time read once at construction
// plus the continuous time elapsed since.
class ContinuousClock final : public Clock {
 public:
  ContinuousClock();
  double now() override;
  bool sleepUntil(double target, std::stop_token stop) override;

 private:
  double wallAtStart_;
  double bootAtStart_;
};

// A clock for tests: time stands still until a sleep or advance() moves it.
// A sleep does not wait; it moves the time to its target (never backwards)
// and is recorded.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(double start = 700000000.0);
  double now() override;
  bool sleepUntil(double target, std::stop_token stop) override;
  void advance(double seconds);
  void set(double time);

  struct Sleep {
    double from;    // the time when the sleep started
    double target;  // the time it waited for
  };
  std::vector<Sleep> sleeps() const;

 private:
  mutable std::mutex mutex_;
  double now_;
  std::vector<Sleep> sleeps_;
};

}  // namespace orv
