#pragma once

#include "controller/ports/timers.h"

namespace orv {

// Delayed calls on the interface thread through Qt's timers; the clock is the
// continuous one (it keeps counting while the machine sleeps).
class QtTimers final : public Timers {
 public:
  double now() const override;
  std::unique_ptr<TimerHandle> after(double seconds, std::function<void()> work) override;
};

}  // namespace orv
