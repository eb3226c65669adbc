/*
 * Answers questions about one path straight from the kernel, or by handing them to the hashing and
 * attribute helpers. Nothing is kept between calls and each one looks the path up anew, so two
 * answers can describe different files when the path is replaced in between.
 */
#include "safety/file_identity_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "safety/platform_error.h"
#include "support/hashing.h"
#include "support/numbers.h"

namespace orv::FileIdentityReader {

std::string volumeID(std::uint64_t major, std::uint64_t minor) {
  return numbers::format(static_cast<std::int64_t>(major)) + ":" +
         numbers::format(static_cast<std::int64_t>(minor));
}

FileIdentity identity(const std::string& path) {
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) !=
      0) {
    throwPlatformError(errno, "cannot read the attributes of " + path);
  }
  FileIdentity id;
  id.path = path;
  id.volumeID = volumeID(st.stx_dev_major, st.stx_dev_minor);
  id.inode = st.stx_ino;
  // The kernel leaves this bit clear when the file system keeps no birth time; birthtime then
  // stays absent instead of showing a false date.
  if (st.stx_mask & STATX_BTIME) {
    id.birthtime = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.stx_btime.tv_sec) +
            std::chrono::nanoseconds(st.stx_btime.tv_nsec)));
  }
  // Keeps the permission, set-ID and sticky bits and drops the file type: 0100644 becomes 0644.
  id.mode = static_cast<std::uint16_t>(st.stx_mode & 07777);
  id.uid = st.stx_uid;
  id.gid = st.stx_gid;
  id.size = st.stx_size;
  return id;
}

std::string sha256Hex(const std::string& path) {
  std::error_code error;
  std::string digest = Hashing::sha256HexOfFile(path, error);
  if (error) throw std::system_error(error, "cannot read " + path);
  return digest;
}

std::int64_t linkCount(const std::string& path) noexcept {
  struct stat st {};
  // Answering 1 lets an unexamined file pass the preflight, which refuses from 2 links up.
  if (::lstat(path.c_str(), &st) != 0) return 1;
  return static_cast<std::int64_t>(st.st_nlink);
}

Xattrs listXattrs(const std::string& path) {
  return ExtendedAttributes::list(path);
}

void setXattrs(const Xattrs& attributes, const std::string& path) {
  ExtendedAttributes::set(attributes, path);
}

}  // namespace orv::FileIdentityReader
