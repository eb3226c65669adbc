#pragma once

#include <string>

namespace orv {

// The system's text for an error number (the C library's description).
std::string errnoText(int error);

// Raises the platform's own error for a failed system call: a std::system_error
// whose text is `what` followed by ": " and the system's description.
[[noreturn]] void throwPlatformError(int error, const std::string& what);

}  // namespace orv
