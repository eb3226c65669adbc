#pragma once

#include <functional>
#include <memory>

namespace orv {

// A scheduled call; dropping or cancelling the handle keeps it from running.
class TimerHandle {
 public:
  virtual ~TimerHandle() = default;
  virtual void cancel() = 0;
};

// Time on the interface thread: a clock that keeps counting while the machine
// sleeps, and delayed calls on the interface thread. Tests drive a fake.
class Timers {
 public:
  virtual ~Timers() = default;
  // Seconds on a clock that never goes back (its origin is its own).
  virtual double now() const = 0;
  // Calls `work` on the interface thread once `seconds` have passed. The call
  // does not happen once the handle is cancelled or destroyed.
  virtual std::unique_ptr<TimerHandle> after(double seconds, std::function<void()> work) = 0;
};

}  // namespace orv
