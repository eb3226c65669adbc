/*
 * Builds a stamp from one statx call and, when asked, a separate read of the content for its
 * digest.
 */
#include "safety/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "safety/file_identity_reader.h"
#include "safety/platform_error.h"

namespace orv::FileStamps {

FileStamp take(const std::string& path, bool withDigest) {
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) != 0) {
    throwPlatformError(errno, "cannot read the attributes of " + path);
  }
  FileStamp stamp;
  stamp.volumeID = FileIdentityReader::volumeID(st.stx_dev_major, st.stx_dev_minor);
  stamp.inode = st.stx_ino;
  stamp.size = st.stx_size;
  // One count of nanoseconds: 2 s and 5 ns give 2'000'000'005.
  stamp.modifiedNanoseconds =
      static_cast<std::int64_t>(st.stx_mtime.tv_sec) * 1'000'000'000 + st.stx_mtime.tv_nsec;
  if (withDigest) stamp.sha256 = FileIdentityReader::sha256Hex(path);
  return stamp;
}

std::optional<FileStamp> tryTake(const std::string& path) noexcept {
  try {
    // Takes the digest too, so a file with readable attributes but unreadable content gives none
    // rather than a stamp without digest.
    return take(path);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace orv::FileStamps
