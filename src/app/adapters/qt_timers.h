#pragma once

#include "controller/ports/timers.h"

namespace orv {

// Delayed calls on the interface thread through Qt's timers, and a clock
// that keeps counting while the machine sleeps (CLOCK_BOOTTIME).
class QtTimers final : public Timers {
 public:
  double now() const override;
  std::unique_ptr<TimerHandle> after(double seconds, std::function<void()> work) override;
};

}  // namespace orv
