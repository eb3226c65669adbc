#include "undo/journal_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "safety/platform_error.h"
#include "support/path_parts.h"
#include "undo/journal_location.h"

namespace orv::JournalLock {

namespace {

// One lock file this process holds, by the file's identity (two spellings of
// a folder name one file). A child made by fork without a new program
// inherits the list but not the right to the lock: the process id tells.
struct HeldLock {
  dev_t device;
  ino_t inode;
  pid_t process;
  int descriptor;
};

std::mutex& heldMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never emptied: a descriptor here stays open until the process ends.
std::vector<HeldLock>& heldLocks() {
  static std::vector<HeldLock> held;
  return held;
}

}  // namespace

Hold acquire(const std::string& directory) {
  JournalLocation::createPrivateFolders(directory);
  const std::string path = PathParts::join(directory, kFileName);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throwPlatformError(errno, "cannot open the lock of the undo history " + path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    throwPlatformError(error, "cannot examine the lock of the undo history " + path);
  }
  std::lock_guard<std::mutex> guard(heldMutex());
  for (const HeldLock& held : heldLocks()) {
    if (held.device == st.st_dev && held.inode == st.st_ino && held.process == ::getpid()) {
      // Closing this second descriptor keeps the lock: it belongs to the first.
      ::close(fd);
      return Hold::mine;
    }
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    ::close(fd);
    if (error == EWOULDBLOCK) return Hold::another;
    throwPlatformError(error, "cannot lock the undo history " + path);
  }
  heldLocks().push_back({st.st_dev, st.st_ino, ::getpid(), fd});
  return Hold::mine;
}

}  // namespace orv::JournalLock
