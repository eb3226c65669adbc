/*
 * Mounts a file system in a mount namespace of the child's own, as the set-up step of a child run.
 */
#include "testlib/private_mount.h"

#include <sched.h>
#include <sys/mount.h>

#include "testlib/child_run.h"

namespace orv::test {

int runWithPrivateMount(const std::string& folder, const std::string& fsType,
                        const std::function<int()>& body, const std::string& options) {
  const auto mountPrivately = [&] {
    // Order matters: mounts must be private before the new one is made, or shared propagation
    // could carry it outside.
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(fsType.c_str(), folder.c_str(), fsType.c_str(), 0,
                   options.empty() ? nullptr : options.c_str()) == 0;
  };
  return runInChild(mountPrivately, kMountUnavailable, body);
}

bool remountReadOnly(const std::string& folder) {
  return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace orv::test
