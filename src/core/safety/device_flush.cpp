#include "safety/device_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "safety/platform_error.h"
#include "support/orvellion_error.h"

namespace orv::DeviceFlush {

namespace {

// Answers 0 on success, otherwise the error number; `step` names the call that failed.
int flushPath(const std::string& path, const char*& step) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    step = "open for fsync";
    return errno;
  }
  int error = 0;
  if (::fsync(fd) != 0) {
    error = errno;
    step = "fsync";
  }
  ::close(fd);
  return error;
}

}  // namespace

void flush(const std::string& path) {
  const char* step = "";
  if (int error = flushPath(path, step)) {
    throw OrvellionError::ioFailure(std::string(step) + " failed for " + path + ": " +
                                    errnoText(error));
  }
}

bool flushQuietly(const std::string& path) noexcept {
  const char* step = "";
  return flushPath(path, step) == 0;
}

}  // namespace orv::DeviceFlush
