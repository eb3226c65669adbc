#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "controller/worker_task.h"

namespace orv {

// For worker code that steps onto the interface thread and back: runs `work`
// there and waits for its answer. None when `stop` is requested first; the
// work then does not run, or runs but its answer is dropped. Requests to stop
// come from the interface thread, so they never fall inside a running work.
// `work` must hold what it touches by value.
template <class Result>
std::optional<Result> callOnInterface(std::stop_token stop, std::function<Result()> work) {
  struct Slot {
    std::mutex mutex;
    std::condition_variable_any answered;
    std::optional<Result> value;
    bool abandoned = false;
  };
  auto slot = std::make_shared<Slot>();
  postToInterface([slot, work = std::move(work)] {
    {
      std::lock_guard lock(slot->mutex);
      if (slot->abandoned) return;
    }
    Result result = work();
    {
      std::lock_guard lock(slot->mutex);
      slot->value = std::move(result);
    }
    slot->answered.notify_all();
  });
  std::unique_lock lock(slot->mutex);
  if (!slot->answered.wait(lock, stop, [&] { return slot->value.has_value(); })) {
    slot->abandoned = true;
    return std::nullopt;
  }
  return std::move(slot->value);
}

// Sleeps on a worker; false when `stop` was requested first.
inline bool pauseWorker(std::stop_token stop, double seconds) {
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  never.wait_for(lock, stop, std::chrono::duration<double>(seconds), [] { return false; });
  return !stop.stop_requested();
}

}  // namespace orv
