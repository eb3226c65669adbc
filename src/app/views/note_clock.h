#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace orv {

// The clock of the turning note and the pace of the window while it turns.
//
// While it runs, the note stands at one of `steps` places and moves on to
// the next every 1.1 s / `steps`, counted from the start, so it makes one
// turn every 1.1 seconds however late a step was drawn. Each step changes
// the scene once: the window draws about five frames a second for it, not
// one per display refresh, for as long as a run lasts. (Every frame of the
// window costs the same, however little changed: on a display drawn by
// Mesa's software OpenGL about 60 ms of processor time at 1400 × 900.)
//
// Pushes of the review controller handed to `pace()` while the clock runs
// wait for the next step and land in the same turn of the event loop as it,
// so that rows arriving in quick succession are drawn in the note's frames
// and never in frames of their own. A push handed again under the same key
// before the step replaces the one held; pushes of different keys land in
// the order first handed. While the clock stands still a push lands at once,
// and stopping the clock lands every held push at once. A clock destroyed
// with pushes held drops them (the window is going).
class NoteClock : public QObject {
  Q_OBJECT

 public:
  static constexpr int steps = 6;
  static constexpr int turnMs = 1100;

  explicit NoteClock(QObject* parent = nullptr);

  bool running() const { return running_; }
  // The note's place, 0 … steps - 1; 0 while the clock stands still.
  int step() const { return step_; }
  // Starting sets the note at rest (step 0); stopping lands held pushes.
  void setRunning(bool running);

  void pace(const void* key, std::function<void()> push);

 signals:
  void stepped();

 private:
  void arm();
  void tick();
  void land();
  void setStep(int step);

  QTimer timer_;
  QElapsedTimer clock_;
  long long ticks_ = 0;  // steps since the start
  int step_ = 0;
  bool running_ = false;
  std::vector<std::pair<const void*, std::function<void()>>> held_;
};

}  // namespace orv
