/*
 * Stores what the web clients met during one look-up and finds that record through the task-local
 * box. Clients fetch it with current(), which gives null when nothing is bound, and write to it;
 * the look-up reads it back.
 */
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

void Box::noteFailure(UrlErrorCode code, Service service) {
  // A cancelled transfer says nothing about the network.
  if (code == UrlErrorCode::cancelled) return;
  std::lock_guard guard(lock_);
  // The two slots fill independently: a cover time-out followed by a lost database connection
  // leaves timedOut here and networkConnectionLost below.
  if (!firstFailure_) firstFailure_ = code;
  if (service == Service::musicDatabase && !firstDatabaseFailure_) firstDatabaseFailure_ = code;
}

std::optional<UrlErrorCode> Box::firstFailure() const {
  std::lock_guard guard(lock_);
  return firstFailure_;
}

std::optional<UrlErrorCode> Box::firstDatabaseFailure() const {
  std::lock_guard guard(lock_);
  return firstDatabaseFailure_;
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
