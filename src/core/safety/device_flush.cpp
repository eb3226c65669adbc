/*
 * Turns the error number of FileIO::flushToDevice into an exception or a bool. Both forms make the
 * same call, so they judge a path by the same rule.
 */
#include "safety/device_flush.h"

#include "safety/platform_error.h"
#include "support/file_io.h"
#include "support/orvellion_error.h"

namespace orv::DeviceFlush {

void flush(const std::string& path) {
  const char* step = "";
  if (int error = FileIO::flushToDevice(path, step)) {
    throw OrvellionError::ioFailure(std::string(step) + " failed for " + path + ": " +
                                    errnoText(error));
  }
}

bool flushQuietly(const std::string& path) noexcept {
  const char* step = "";
  return FileIO::flushToDevice(path, step) == 0;
}

}  // namespace orv::DeviceFlush
