/*
 * Runs delayed work from a single-shot timer inside the handle that after() returns, so destroying
 * the handle drops the work just as cancel() does.
 */
#include "adapters/qt_timers.h"

#include <time.h>

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace orv {

namespace {

class QtTimerHandle final : public TimerHandle {
 public:
  QtTimerHandle(double seconds, std::function<void()> work) : work_(std::move(work)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // Moved out first, as the work may cancel or destroy this handle while it runs.
      auto work = std::move(work_);
      work_ = nullptr;
      if (work) work();
    });
    // Rounded up to whole milliseconds: 0.0101 s gives 11, a negative delay 0. The cap, about 23
    // days, fits an int.
    const double ms = std::ceil(std::max(0.0, seconds) * 1000.0);
    timer_.start(static_cast<int>(std::min(ms, 2.0e9)));
  }
  void cancel() override {
    timer_.stop();
    work_ = nullptr;
  }

 private:
  QTimer timer_;
  std::function<void()> work_;
};

}  // namespace

double QtTimers::now() const {
  timespec t{};
  clock_gettime(CLOCK_BOOTTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::unique_ptr<TimerHandle> QtTimers::after(double seconds, std::function<void()> work) {
  return std::make_unique<QtTimerHandle>(seconds, std::move(work));
}

}  // namespace orv
