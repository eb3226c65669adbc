#include "undo/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "safety/platform_error.h"
#include "support/file_io.h"

namespace orv::FileCopy {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

void copyToNewFile(const std::string& from, const std::string& to, mode_t mode) {
  int in = FileIO::openRetrying(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) throwPlatformError(errno, "cannot open " + from);
  int out =
      FileIO::openRetrying(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (out < 0) {
    int error = errno;
    ::close(in);
    throwPlatformError(error, "cannot create " + to);
  }
  auto fail = [&](int error, const std::string& what) {
    ::close(in);
    ::close(out);
    ::unlink(to.c_str());
    throwPlatformError(error, what);
  };
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "cannot read " + from);
    }
    if (n == 0) break;
    if (!FileIO::writeAll(out, buffer.data(), static_cast<std::size_t>(n))) {
      fail(errno, "cannot write " + to);
    }
  }
  // The mode asked for, whatever the process's file-creation mask took away.
  if (::fchmod(out, mode) != 0) fail(errno, "cannot set permissions of " + to);
  ::close(in);
  if (::close(out) != 0) {
    int error = errno;
    ::unlink(to.c_str());
    throwPlatformError(error, "cannot write " + to);
  }
}

}  // namespace orv::FileCopy
