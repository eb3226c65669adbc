#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "support/task_context.h"

namespace orv {

// The single-flight table: for each key the first caller asks, and every
// caller that comes while that ask is under way waits for its outcome. The
// asker decides whether its answer may be shared or the waiters must ask for
// themselves. Not a cache: once an ask has finished, the next caller asks
// again.
//
// Protocol: call turn(key). On `ask`, do the work and call finish(key, answer,
// again) exactly once, whatever happened (again = true when the outcome must
// not be shared); on `again`, take another turn; on `answered`, use the
// answer; on `cancelled`, give up.
template <class T>
class SharedAsks {
 public:
  struct Turn {
    enum class Kind { answered, ask, again, cancelled };
    Kind kind;
    std::optional<T> answer;  // only for `answered`
  };

  // Blocks while another caller asks for the key. A stop request on `stop`
  // ends the wait at once with `cancelled`; the ask goes on for the others.
  Turn turn(const std::string& key, std::stop_token stop = TaskContext::currentStopToken()) {
    auto waiter = std::make_shared<Waiter>();
    std::unique_lock lock(mutex_);
    std::int64_t number = ++nextWaiter_;
    auto entry = asking_.find(key);
    if (entry == asking_.end()) {
      asking_.emplace(key, std::map<std::int64_t, std::shared_ptr<Waiter>>{});
      return Turn{Turn::Kind::ask, std::nullopt};
    }
    if (stop.stop_requested()) return Turn{Turn::Kind::cancelled, std::nullopt};
    entry->second.emplace(number, waiter);
    changed_.wait(lock, stop, [&] { return waiter->outcome.has_value(); });
    if (!waiter->outcome) {
      // Cancelled before finish() took this caller out: leave the entry.
      auto current = asking_.find(key);
      if (current != asking_.end()) current->second.erase(number);
      return Turn{Turn::Kind::cancelled, std::nullopt};
    }
    return std::move(*waiter->outcome);
  }

  // Ends the ask for the key and tells every waiter: `again` when `again` is
  // true, otherwise `answered` with a copy of the answer.
  void finish(const std::string& key, const T& answer, bool again) {
    {
      std::lock_guard lock(mutex_);
      auto entry = asking_.find(key);
      if (entry == asking_.end()) return;
      for (auto& [number, waiter] : entry->second) {
        waiter->outcome =
            again ? Turn{Turn::Kind::again, std::nullopt} : Turn{Turn::Kind::answered, answer};
      }
      asking_.erase(entry);
    }
    changed_.notify_all();
  }

  // How many callers wait for the key's ask (for tests and diagnostics).
  std::size_t waiting(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto entry = asking_.find(key);
    return entry == asking_.end() ? 0 : entry->second.size();
  }
  // Whether an ask for the key is under way.
  bool isAsking(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return asking_.count(key) != 0;
  }

 private:
  struct Waiter {
    std::optional<Turn> outcome;  // set under mutex_ by finish()
  };

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::map<std::string, std::map<std::int64_t, std::shared_ptr<Waiter>>> asking_;
  std::int64_t nextWaiter_ = 0;
};

}  // namespace orv
