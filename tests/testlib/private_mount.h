#pragma once

#include <functional>
#include <string>

namespace orv::test {

// The exit status a private-mount child uses when the system does not let it
// mount (no privilege, no mount namespaces): the caller skips its test.
inline constexpr int kMountUnavailable = 77;

// Runs `body` in a child process with a private mount namespace in which a
// fresh file system of type `fsType` ("tmpfs", "ramfs") is mounted on
// `folder`, with the mount `options` ("size=2m"). Answers the body's result
// (0 for success), or kMountUnavailable. The mount vanishes with the child;
// nothing outside it is changed.
int runWithPrivateMount(const std::string& folder, const std::string& fsType,
                        const std::function<int()>& body, const std::string& options = "");

// Inside runWithPrivateMount: makes the mount on `folder` read-only.
bool remountReadOnly(const std::string& folder);

}  // namespace orv::test
