#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace orv {

// Runs `work` on the interface thread at its next turn, after everything
// posted before it. Safe to call from any thread while the application object
// exists. The work must check itself whether what it touches still exists.
void postToInterface(std::function<void()> work);

// Work of the review controller on its own worker thread: an identification
// run, a library scan, tag reads. The work tests its stop token; results
// reach the interface thread through postToInterface, guarded by the
// controller's liveness and run id.
//
// Made and dropped on the interface thread. Dropping the last handle asks the
// work to stop and waits for it, so the owner of a task never outlives its
// thread; the controller keeps cancelled tasks aside until they end, so a
// Clear never waits.
class WorkerTask {
 public:
  using Work = std::function<void(std::stop_token)>;

  static std::shared_ptr<WorkerTask> start(Work work);
  ~WorkerTask();
  WorkerTask(const WorkerTask&) = delete;
  WorkerTask& operator=(const WorkerTask&) = delete;

  void cancel() { thread_.request_stop(); }
  bool isCancelled() const { return thread_.get_stop_token().stop_requested(); }
  // The work has returned (any thread may ask).
  bool isFinished() const { return finished_.load(); }
  // Calls `then` on the interface thread once the work has returned (at once,
  // at the next turn, when it already has). Interface thread only.
  void whenFinished(std::function<void()> then);

 private:
  WorkerTask() = default;
  void ended();

  std::atomic<bool> finished_{false};
  bool endSeen_ = false;  // interface thread
  std::vector<std::function<void()>> then_;
  std::jthread thread_;
};

}  // namespace orv
