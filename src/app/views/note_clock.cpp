#include "views/note_clock.h"

#include <algorithm>
#include <cmath>

namespace orv {
namespace {

constexpr double kStepNs = NoteClock::turnMs * 1e6 / NoteClock::steps;

}  // namespace

NoteClock::NoteClock(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &NoteClock::tick);
}

void NoteClock::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  ticks_ = 0;
  setStep(0);
  if (running) {
    clock_.start();
    arm();
  } else {
    timer_.stop();
    land();
  }
}

void NoteClock::pace(const void* key, std::function<void()> push) {
  if (!running_) {
    push();
    return;
  }
  const auto held = std::find_if(held_.begin(), held_.end(),
                                 [key](const auto& entry) { return entry.first == key; });
  if (held != held_.end()) {
    held->second = std::move(push);
  } else {
    held_.emplace_back(key, std::move(push));
  }
}

void NoteClock::arm() {
  const double dueNs = static_cast<double>(ticks_ + 1) * kStepNs;
  const double waitMs = std::ceil((dueNs - static_cast<double>(clock_.nsecsElapsed())) / 1e6);
  timer_.start(static_cast<int>(std::max(0.0, waitMs)));
}

void NoteClock::tick() {
  // After a stall of the event loop the note goes on from where it should
  // stand by now, not through every step it missed.
  const auto due = static_cast<long long>(static_cast<double>(clock_.nsecsElapsed()) / kStepNs);
  ticks_ = std::max(ticks_ + 1, due);
  setStep(static_cast<int>(ticks_ % steps));
  land();
  // A push that ended the work has stopped the clock.
  if (running_) arm();
}

void NoteClock::land() {
  auto pushes = std::move(held_);
  held_.clear();
  for (auto& [key, push] : pushes) push();
}

void NoteClock::setStep(int step) {
  if (step == step_) return;
  step_ = step;
  emit stepped();
}

}  // namespace orv
