#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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
