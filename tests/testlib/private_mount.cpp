#include "testlib/private_mount.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orv::test {

int runWithPrivateMount(const std::string& folder, const std::string& fsType,
                        const std::function<int()>& body, const std::string& options) {
  pid_t pid = ::fork();
  if (pid < 0) return kMountUnavailable;
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(fsType.c_str(), folder.c_str(), fsType.c_str(), 0,
                options.empty() ? nullptr : options.c_str()) != 0) {
      ::_exit(kMountUnavailable);
    }
    int result = 1;
    try {
      result = body();
    } catch (...) {
      result = 2;
    }
    ::_exit(result);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

bool remountReadOnly(const std::string& folder) {
  return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace orv::test
