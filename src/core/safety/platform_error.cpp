#include "safety/platform_error.h"

#include <string.h>

#include <system_error>

namespace orv {

std::string errnoText(int error) {
  char buffer[256];
  // The GNU form answers a pointer that may or may not be the buffer.
  const char* text = ::strerror_r(error, buffer, sizeof buffer);
  return text ? std::string(text) : std::string("error ") + std::to_string(error);
}

void throwPlatformError(int error, const std::string& what) {
  throw std::system_error(std::error_code(error, std::system_category()), what);
}

}  // namespace orv
