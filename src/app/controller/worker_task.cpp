/*
 * Runs work on its own thread and reports its end through the Qt event loop: the worker sets
 * finished_, then queues ended(), which calls the waiting handlers in the order they were added.
 * Destroying the task requests a stop and waits for the work to return.
 */
#include "controller/worker_task.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

namespace orv {

void postToInterface(std::function<void()> work) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

std::shared_ptr<WorkerTask> WorkerTask::start(Work work) {
  std::shared_ptr<WorkerTask> task(new WorkerTask);
  std::weak_ptr<WorkerTask> weak = task;
  WorkerTask* raw = task.get();  // lives until its destructor has joined this thread
  task->thread_ = std::jthread([weak, raw, work = std::move(work)](std::stop_token stop) {
    work(stop);
    raw->finished_.store(true);
    // The weak pointer lets the task go while this call is queued; the call then does nothing.
    postToInterface([weak] {
      if (auto self = weak.lock()) self->ended();
    });
  });
  return task;
}

WorkerTask::~WorkerTask() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void WorkerTask::whenFinished(std::function<void()> then) {
  if (endSeen_) {
    // Queued even now, so the handler does not run inside this call.
    postToInterface(std::move(then));
    return;
  }
  then_.push_back(std::move(then));
}

void WorkerTask::ended() {
  if (endSeen_) return;
  endSeen_ = true;
  auto handlers = std::move(then_);
  then_.clear();
  for (auto& handler : handlers) handler();
}

}  // namespace orv
