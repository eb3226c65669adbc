#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace orv {

class TaskContext;
using TaskContextPtr = std::shared_ptr<const TaskContext>;

// The context of the task a thread works for: task-local values and the
// task's cancellation. A context is immutable; binding a value or a stop
// token makes a child context that sees everything of its parent except what
// it binds itself (an inner binding hides the outer one).
//
// Each thread has a current context, bound for the extent of a TaskScope.
// A thread that works for the same task (a worker started on its behalf)
// binds the same context with a TaskScope of its own.
class TaskContext {
 public:
  // The context bound on the calling thread; null when none is bound.
  static TaskContextPtr current();

  // A child of `parent` (which may be null) holding `value` under `key`.
  static TaskContextPtr withValue(TaskContextPtr parent, const void* key,
                                  std::shared_ptr<const void> value);
  // A child of `parent` (which may be null) that is cancelled when `stop` is
  // requested or when the parent is cancelled, whichever comes first.
  static TaskContextPtr withStopToken(TaskContextPtr parent, std::stop_token stop);

  // The cancellation of the calling thread's task (a token that can never be
  // stopped when nothing is bound).
  static std::stop_token currentStopToken();
  static bool isCancelled() { return currentStopToken().stop_requested(); }

  // The value bound under `key` in this context or its nearest ancestor.
  const void* find(const void* key) const;
  std::stop_token stopToken() const;

  ~TaskContext();
  TaskContext(const TaskContext&) = delete;
  TaskContext& operator=(const TaskContext&) = delete;

 private:
  struct Link;
  TaskContext() = default;

  TaskContextPtr parent_;
  const void* key_ = nullptr;
  std::shared_ptr<const void> value_;
  // Only contexts made by withStopToken own a source.
  std::optional<std::stop_source> stopSource_;
  std::vector<std::unique_ptr<Link>> links_;
};

// Binds a context on the calling thread for the scope's extent and restores
// the previous one at its end. Scopes must end in reverse order of creation.
class TaskScope {
 public:
  explicit TaskScope(TaskContextPtr context);
  ~TaskScope();
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

 private:
  TaskContextPtr previous_;
};

// Binds a stop token for the scope's extent (cancelled with the outer task).
class CancellationScope {
 public:
  explicit CancellationScope(std::stop_token stop)
      : scope_(TaskContext::withStopToken(TaskContext::current(), std::move(stop))) {}

 private:
  TaskScope scope_;
};

// A task-local value of type T: each task sees what its own (or its nearest
// enclosing) binding holds. Declare one instance per value, with static
// storage duration; its address is the key.
template <class T>
class TaskLocal {
 public:
  TaskLocal() = default;
  TaskLocal(const TaskLocal&) = delete;
  TaskLocal& operator=(const TaskLocal&) = delete;

  // The value bound for the calling thread's task, absent when none is.
  std::optional<T> get() const {
    TaskContextPtr context = TaskContext::current();
    if (!context) return std::nullopt;
    const void* found = context->find(this);
    if (!found) return std::nullopt;
    return *static_cast<const T*>(found);
  }

  // Binds `value` for the extent of the scope.
  class Binding {
   public:
    Binding(const TaskLocal& local, T value)
        : scope_(TaskContext::withValue(TaskContext::current(), &local,
                                        std::make_shared<const T>(std::move(value)))) {}

   private:
    TaskScope scope_;
  };
};

}  // namespace orv
