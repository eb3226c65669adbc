/*
 * Contexts form a chain through their parents: values are found by walking outwards, and
 * cancellation travels inwards through stop callbacks. A thread-local pointer names the current
 * context, and TaskScope swaps it in and out.
 */
#include "support/task_context.h"

namespace orv {

namespace {

thread_local TaskContextPtr currentContext;

}  // namespace

struct TaskContext::Link {
  // Requests a stop on the source it holds; used to chain cancellations.
  struct RequestStop {
    std::stop_source target;
    void operator()() noexcept { target.request_stop(); }
  };

  // The callback keeps its own copy of the source. It can be neither copied nor moved, which is
  // why links are held by unique_ptr.
  Link(std::stop_token from, std::stop_source to) : callback(std::move(from), RequestStop{to}) {}
  std::stop_callback<RequestStop> callback;
};

TaskContext::~TaskContext() = default;

TaskContextPtr TaskContext::current() {
  return currentContext;
}

TaskContextPtr TaskContext::withValue(TaskContextPtr parent, const void* key,
                                      std::shared_ptr<const void> value) {
  // make_shared cannot reach the private constructor.
  std::shared_ptr<TaskContext> context(new TaskContext());
  context->parent_ = std::move(parent);
  context->key_ = key;
  context->value_ = std::move(value);
  return context;
}

TaskContextPtr TaskContext::withStopToken(TaskContextPtr parent, std::stop_token stop) {
  std::shared_ptr<TaskContext> context(new TaskContext());
  std::stop_source source;
  context->stopSource_ = source;
  // The links are built after the source is in place: a token that is
  // already stopped requests the stop at once, inside the constructor.
  if (parent) {
    context->links_.push_back(std::make_unique<Link>(parent->stopToken(), source));
  }
  context->links_.push_back(std::make_unique<Link>(std::move(stop), source));
  context->parent_ = std::move(parent);
  return context;
}

std::stop_token TaskContext::currentStopToken() {
  TaskContextPtr context = currentContext;
  return context ? context->stopToken() : std::stop_token();
}

const void* TaskContext::find(const void* key) const {
  for (const TaskContext* c = this; c; c = c->parent_.get()) {
    // Contexts made for a stop token hold no value and are passed over; a null value does not hide
    // an outer one.
    if (c->key_ == key && c->value_) return c->value_.get();
  }
  return nullptr;
}

std::stop_token TaskContext::stopToken() const {
  for (const TaskContext* c = this; c; c = c->parent_.get()) {
    // The nearest source is enough, since it is linked to the outer ones.
    if (c->stopSource_) return c->stopSource_->get_token();
  }
  return std::stop_token();
}

// The argument is built before the swap, so CancellationScope still sees the outer context as its
// parent.
TaskScope::TaskScope(TaskContextPtr context) : previous_(std::move(currentContext)) {
  currentContext = std::move(context);
}

TaskScope::~TaskScope() {
  currentContext = std::move(previous_);
}

}  // namespace orv
