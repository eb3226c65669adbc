#pragma once

#include <atomic>

namespace orv {

// Whether the system says the machine is online. The application answers from
// the platform's reachability service; where none is available the machine
// counts as online. Asked from worker threads: implementations must be safe
// to call from any thread and must not block.
class NetworkPath {
 public:
  virtual ~NetworkPath() = default;
  virtual bool isOnline() const = 0;
};

// A path that is online unless set otherwise: the default of a pipeline built
// without a reachability service, and the fake of the tests.
class SettableNetworkPath final : public NetworkPath {
 public:
  explicit SettableNetworkPath(bool online = true) : online_(online) {}
  bool isOnline() const override { return online_.load(); }
  void setOnline(bool online) { online_.store(online); }

 private:
  std::atomic<bool> online_;
};

}  // namespace orv
