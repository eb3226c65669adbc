#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace orv::Hashing {

using Digest = std::array<std::uint8_t, 32>;

// Lower-case hexadecimal, two characters per byte, high half first.
std::string hex(std::span<const std::uint8_t> bytes);

Digest sha256(std::span<const std::uint8_t> bytes);
// SHA-256 of `bytes` as 64 lower-case hexadecimal characters.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
std::string sha256Hex(std::string_view bytes);

// A 128-bit digest (XXH3) that tells whether bytes changed by accident, at
// about the speed of reading them; unlike SHA-256 it does not stand up to
// bytes made on purpose to give the same digest.
using QuickDigest = std::array<std::uint8_t, 16>;

// The quick digest of `length` bytes of the open file `fd` from `offset`.
// They are read in blocks: on large files that costs a fraction of going
// through a mapping of them page by page. None when they cannot all be read
// (errno tells why).
std::optional<QuickDigest> quickDigest(int fd, std::uint64_t offset, std::uint64_t length);

// Streaming SHA-256.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const void* data, std::size_t size);
  Digest finish();
  std::string finishHex();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// SHA-256 of a file's content, read in blocks; on failure returns an empty
// text and sets `error` to the errno of the failed call.
std::string sha256HexOfFile(const std::string& path, std::error_code& error);

}  // namespace orv::Hashing
