#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// What a file was when its tags were read: where it lives, its size, its
// modification time and its content's SHA-256. A write proposed from those
// tags is made only while the file is still the same.
struct FileStamp {
  std::string volumeID;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;  // since 1970
  std::string sha256;

  // The same file with the same size and modification time (the digest is
  // not compared: that is for the content check).
  bool sameOnDisk(const FileStamp& other) const {
    return volumeID == other.volumeID && inode == other.inode && size == other.size &&
           modifiedNanoseconds == other.modifiedNanoseconds;
  }
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

namespace FileStamps {

// The file's attributes, without following a final symbolic link, and the
// digest unless `withDigest` is false (it is then empty). Raises the
// platform's error when the file cannot be examined or read.
FileStamp take(const std::string& path, bool withDigest = true);

// The stamp, or none when the file cannot be examined or read.
std::optional<FileStamp> tryTake(const std::string& path) noexcept;

}  // namespace FileStamps
}  // namespace orv
