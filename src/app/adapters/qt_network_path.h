#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "pipeline/network_path.h"

namespace orv {

// Whether the machine is online, as Qt's network information says: offline
// only when its reachability backend reports the network disconnected; with
// no backend, or before it knows, the machine counts as online.
//
// Made on the interface thread, which keeps the answer current as the
// backend reports changes; asked from any thread without blocking.
class QtNetworkPath final : public NetworkPath {
 public:
  QtNetworkPath();
  ~QtNetworkPath() override;
  QtNetworkPath(const QtNetworkPath&) = delete;
  QtNetworkPath& operator=(const QtNetworkPath&) = delete;

  bool isOnline() const override { return online_.load(); }
  // Told on the interface thread of every change of the answer.
  void setOnChange(std::function<void(bool online)> onChange) { onChange_ = std::move(onChange); }

 private:
  std::atomic<bool> online_{true};
  std::function<void(bool)> onChange_;
  QObject receiver_;  // ends the change connection with the path
};

}  // namespace orv
