#include "web/network_reach.h"

namespace orv::NetworkReach {

const TaskLocal<std::shared_ptr<Box>> box;

std::shared_ptr<Box> current() {
  return box.get().value_or(nullptr);
}

void Box::setGotAnswer() {
  std::lock_guard guard(lock_);
  gotAnswer_ = true;
}

bool Box::gotAnswer() const {
  std::lock_guard guard(lock_);
  return gotAnswer_;
}

void Box::noteFailure(UrlErrorCode code) {
  // A cancelled transfer says nothing about the network.
  if (code == UrlErrorCode::cancelled) return;
  std::lock_guard guard(lock_);
  if (!firstFailure_) firstFailure_ = code;
}

std::optional<UrlErrorCode> Box::firstFailure() const {
  std::lock_guard guard(lock_);
  return firstFailure_;
}

void Box::setCoverNoAnswer() {
  std::lock_guard guard(lock_);
  coverNoAnswer_ = true;
}

bool Box::coverNoAnswer() const {
  std::lock_guard guard(lock_);
  return coverNoAnswer_;
}

}  // namespace orv::NetworkReach
