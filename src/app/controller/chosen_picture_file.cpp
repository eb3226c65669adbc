/*
 * Opens a path, checks kind and size on the open descriptor, reads the bytes under a fixed cap and
 * hands them to ChosenCover::artwork. Every earlier problem returns a Failure, either unreadable
 * or tooLarge.
 */
#include "controller/chosen_picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace orv::ChosenPictureFile {
namespace {

// Closes the descriptor when the scope ends.
struct Descriptor {
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Not copyable, since two owners would close the same descriptor twice.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

}  // namespace

ChosenCover::Outcome read(const std::string& path) {
  using ChosenCover::Failure;
  // Not blocking: opening a pipe for reading would wait for a writer.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.fd < 0) return Failure::unreadable;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return Failure::unreadable;
  if (static_cast<std::uintmax_t>(info.st_size) > ChosenCover::maximumBytes) {
    return Failure::tooLarge;
  }
  // One byte more than the reported size: a file that has not grown leaves room for the read that
  // returns 0 and ends the loop.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  while (filled < ChosenCover::maximumBytes + 1) {
    // A full buffer means the file grew after fstat, so it is widened once to the limit plus one
    // byte.
    if (filled == bytes.size()) bytes.resize(ChosenCover::maximumBytes + 1);
    const ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      // A read interrupted by a signal is tried again, not taken as a failure.
      if (errno == EINTR) continue;
      return Failure::unreadable;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > ChosenCover::maximumBytes) return Failure::tooLarge;
  bytes.resize(filled);
  return ChosenCover::artwork(Bytes(std::move(bytes)));
}

}  // namespace orv::ChosenPictureFile
