#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "support/clock.h"

namespace orv::test {

// A clock whose time moves only when the test advances it. Unlike
// FakeClock, a sleep really waits: until the test moves the time to its
// target (true) or its stop token is requested (false). Tests use it to
// decide when a timer fires relative to the work it races.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 700000000.0) : now_(start) {}

  double now() override;
  bool sleepUntil(double target, std::stop_token stop) override;
  void advance(double seconds);
  // Waits until at least `count` sleeps are waiting.
  void waitForSleepers(int count);

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  double now_;
  int sleepers_ = 0;
};

}  // namespace orv::test
