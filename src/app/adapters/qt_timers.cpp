#include "adapters/qt_timers.h"

#include <QPointer>
#include <QTimer>
#include <cmath>
#include <ctime>

namespace orv {

namespace {

class QtTimerHandle final : public TimerHandle {
 public:
  explicit QtTimerHandle(QTimer* timer) : timer_(timer) {}
  ~QtTimerHandle() override { cancel(); }
  void cancel() override {
    if (timer_) timer_->deleteLater();
    timer_ = nullptr;
  }

 private:
  QPointer<QTimer> timer_;
};

}  // namespace

double QtTimers::now() const {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::unique_ptr<TimerHandle> QtTimers::after(double seconds, std::function<void()> work) {
  auto* timer = new QTimer;
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
    timer->deleteLater();
    work();
  });
  timer->start(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000)));
  return std::make_unique<QtTimerHandle>(timer);
}

}  // namespace orv
