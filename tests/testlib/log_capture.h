#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/log.h"

namespace orv::test {

// Collects what is logged while it lives (from any thread) instead of
// writing it to standard error; restores the previous sink at its end.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Log::Record> records() const;
  // The messages of one level, in order.
  std::vector<std::string> messages(Log::Level level) const;

 private:
  struct Shared {
    std::mutex mutex;
    std::vector<Log::Record> records;
  };
  std::shared_ptr<Shared> shared_;
  Log::Sink previous_;
};

}  // namespace orv::test
