/*
 * Clears two capabilities, CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH, as the set-up step of a child
 * run.
 */
#include "testlib/permission_bound.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "testlib/child_run.h"

namespace orv::test {

namespace {

// Gives up overriding read, write and search permissions.
bool dropOverridePowers() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  // The present sets are read first so that capset leaves the other capabilities as they were.
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (unsigned power : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    const unsigned bit = 1u << (power % 32);
    // Capabilities lie in 32-bit words: number 2 is bit 2 of word 0.
    data[power / 32].effective &= ~bit;
    data[power / 32].permitted &= ~bit;
    data[power / 32].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

int runBoundByPermissions(const std::function<int()>& body) {
  return runInChild(dropOverridePowers, kPowersKept, body);
}

}  // namespace orv::test
