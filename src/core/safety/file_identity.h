#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// What tells one file on disk apart from another: read before a write and
// compared again before the swap.
struct FileIdentity {
  std::string path;      // as the caller gave it
  std::string volumeID;  // the device the file lives on; empty when unknown
  std::uint64_t inode = 0;
  std::optional<std::chrono::system_clock::time_point> birthtime;  // absent when not kept
  std::uint16_t mode = 0;                                          // permission bits
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint64_t size = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace orv
