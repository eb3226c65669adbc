#pragma once

#include <string>

// What this build of the application is and where it runs.
namespace orv::BuildInfo {

// The application's version, from the project.
std::string version();
// The build number: the count of commits the build was made from ("0" when
// it was not built from a repository).
std::string build();
// The processor architecture the application runs on ("x86_64", "arm64", …).
std::string architecture();
// The distribution as it names itself ("Debian GNU/Linux 12 (bookworm)").
std::string systemName();
// The kernel's version: major.minor, and .patch when above 0.
std::string kernelVersion();

}  // namespace orv::BuildInfo
