/*
 * Reads whole files, by mapping or by copying, and writes them in two ways: replaceContents swaps
 * in a finished temporary file, rewriteInPlace overwrites the existing one. The readers answer
 * nothing on failure, while the two writers throw the errno as a std::system_error. Descriptors
 * opened here are closed here; one passed in stays the caller's to close.
 */
#include "support/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>

#include "support/hidden_copy_name.h"

namespace orv::FileIO {

std::optional<Bytes> mapDescriptor(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // mmap rejects a length of zero, so an empty file is answered here, as an empty buffer and not
  // as a failure.
  if (st.st_size == 0) return Bytes();
  const auto size = static_cast<std::size_t>(st.st_size);
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (address == MAP_FAILED) return std::nullopt;
  // munmap needs the length, so the deleter carries it; the mapping goes when the last buffer
  // sharing it does.
  std::shared_ptr<const void> owner(
      address, [size](const void* a) { ::munmap(const_cast<void*>(a), size); });
  return Bytes::adopt(std::move(owner), static_cast<const std::uint8_t*>(address), size);
}

std::optional<Bytes> mapFile(const std::string& path, bool followLinks) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, before the type check can
  // turn it away.
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) return std::nullopt;
  // The mapping outlives the descriptor, which can be closed straight after.
  auto mapped = mapDescriptor(fd);
  ::close(fd);
  return mapped;
}

std::optional<std::vector<std::uint8_t>> readDescriptor(int fd, std::size_t maxBytes) {
  std::vector<std::uint8_t> out;
  struct stat st;
  // The size serves only as an early refusal and a reservation; a file that reports zero is still
  // read to its end.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return std::nullopt;
    out.reserve(static_cast<std::size_t>(st.st_size));
  }
  std::uint8_t buffer[1 << 16];
  for (off_t offset = 0;;) {
    // pread leaves the descriptor's own position where the caller had it.
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    // A file that grows while it is read stops at the limit all the same.
    if (static_cast<std::size_t>(n) > maxBytes - out.size()) return std::nullopt;
    // The test above keeps out.size() within maxBytes, so its subtraction cannot wrap: with a
    // limit of 100 and 90 held, 10 more bytes pass and 11 end the read.
    out.insert(out.end(), buffer, buffer + n);
    offset += n;
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::vector<std::uint8_t>> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) out = readDescriptor(fd, maxBytes);
  ::close(fd);
  return out;
}

bool entryExists(const std::string& path) {
  struct stat st;
  // lstat makes a dangling symbolic link count as an entry.
  return ::lstat(path.c_str(), &st) == 0;
}

int openRetrying(const char* path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path, flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // May take fewer bytes than asked: if 4 of 10 are written, the next round offers the other 6.
    // After a failure, part of the data may already be in the file.
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Returns 0 or the errno. Look at `step` only when the result is not 0: a tolerated directory
// error sets it as well, and plain success leaves it alone.
int flushToDevice(const std::string& path, const char*& step) {
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    step = "open for fsync";
    return errno;
  }
  int error = 0;
  if (::fsync(fd) != 0) {
    // Saved now because fstat and close may overwrite errno.
    error = errno;
    step = "fsync";
    struct stat st;
    // Some file systems do not support fsync on a folder and answer EINVAL; that counts as done,
    // but for a regular file it stays an error.
    if (error == EINVAL && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) error = 0;
  }
  ::close(fd);
  return error;
}

std::optional<std::uint64_t> availableBytes(const std::string& path) {
  struct statvfs vfs;
  if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
  // f_bavail is what ordinary users may fill, counted in units of f_frsize: 1000 units of 4096
  // give 4096000 bytes.
  return std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
}

std::size_t nameLimit(const std::string& folder) {
  // pathconf answers -1 both on failure and for no limit; either way the usual limit applies.
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kUsualNameLimit;
}

namespace {

// A new, empty temporary file in `folder` for replacing the file `name`;
// answers its descriptor and sets `temp` to its path.
int createTemporary(const std::string& folder, const std::string& name, std::string& temp) {
  temp = folder + "/" + HiddenCopyName::fresh(name, nameLimit(folder));
  // O_EXCL fails on an existing name instead of reusing that file, and 0600 keeps others out until
  // the original mode is set.
  return openRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

}  // namespace

// Until the rename the target is untouched, and a failure removes the temporary file.
// beforeReplace receives the path of the written and closed temporary and can stop the swap by
// throwing. The result is a new inode, so other hard links keep the old content.
void replaceContents(const std::string& path, std::span<const std::uint8_t> bytes,
                     const BeforeReplace& beforeReplace) {
  std::string target = path;
  // Resolves links so that the rename replaces the file pointed to, not the link. If this fails,
  // the stat below decides on the path as given.
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  struct stat original;
  if (::stat(target.c_str(), &original) != 0) {
    throw std::system_error(errno, std::generic_category());
  }
  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp;
  const int fd = createTemporary(folder, name, temp);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  // The error arrives by value, so close and unlink cannot change the errno being reported.
  auto fail = [&](int error, bool open) {
    if (open) ::close(fd);
    ::unlink(temp.c_str());
    throw std::system_error(error, std::generic_category());
  };
  if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
    // An ordinary user may only keep the group; try that.
    [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), original.st_gid);
  }
  // Must follow fchown, which can clear the set-user-ID and set-group-ID bits.
  if (::fchmod(fd, original.st_mode & 07777) != 0) fail(errno, true);
  if (!writeAll(fd, bytes.data(), bytes.size())) fail(errno, true);
  if (::fsync(fd) != 0) fail(errno, true);
  // Linux releases the descriptor even when close reports an error, so fail must not close it
  // again.
  if (::close(fd) != 0) fail(errno, false);
  if (beforeReplace) {
    try {
      beforeReplace(temp);
    } catch (...) {
      ::unlink(temp.c_str());
      throw;
    }
  }
  // Both names are in one folder, so the swap is atomic: an open by name finds the old file or the
  // new one.
  if (::rename(temp.c_str(), target.c_str()) != 0) fail(errno, false);
  // A folder that cannot be opened is not flushed; one that fails its flush
  // fails the replacement, although the file already holds the new bytes.
  const char* step = "";
  const int error = flushToDevice(folder, step);
  if (error != 0 && std::string_view(step) == "fsync") {
    throw std::system_error(error, std::generic_category());
  }
}

// Keeps the inode, and with it the owner, mode and hard links. A failure midway leaves new bytes
// followed by old ones.
void rewriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes,
                    const std::function<void()>& beforeFlush) {
  const int fd = openRetrying(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  auto fail = [&](int error) {
    ::close(fd);
    throw std::system_error(error, std::generic_category());
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // Cuts off the old tail when the new content is shorter: 100 bytes rewritten with 80 lose the
  // last 20.
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) fail(errno);
  // Runs before the fsync, so that changes it makes to this file are flushed too.
  if (beforeFlush) {
    try {
      beforeFlush();
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  if (::fsync(fd) != 0) fail(errno);
  ::close(fd);
}

}  // namespace orv::FileIO
