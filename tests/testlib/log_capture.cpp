/*
 * Swaps the log sink for one that appends to a mutex-guarded list, from which the accessors return
 * copies.
 */
#include "testlib/log_capture.h"

namespace orv::test {

LogCapture::LogCapture() : shared_(std::make_shared<Shared>()) {
  // The sink owns a share of the list, so the list outlives this object if the sink does.
  previous_ = Log::setSink([shared = shared_](const Log::Record& record) {
    std::lock_guard lock(shared->mutex);
    shared->records.push_back(record);
  });
}

LogCapture::~LogCapture() {
  Log::setSink(std::move(previous_));
}

std::vector<Log::Record> LogCapture::records() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->records;
}

std::vector<std::string> LogCapture::messages(Log::Level level) const {
  std::vector<std::string> out;
  for (const auto& record : records()) {
    if (record.level == level) out.push_back(record.message);
  }
  return out;
}

}  // namespace orv::test
