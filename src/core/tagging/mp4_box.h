#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The box structure of MP4 (ISO base media) data held in memory.
namespace orv::MP4Box {

struct Child {
  std::string type;  // the four type bytes as ISO Latin-1
  // The payload: the byte positions after the box header up to the box end,
  // relative to the walked list.
  std::uint64_t payloadBegin = 0;
  std::uint64_t payloadEnd = 0;
};

// The boxes lying one after another from position 0; the walk ends at the
// first box that is malformed or runs past the end, keeping those before it.
std::vector<Child> children(std::span<const std::uint8_t> bytes);

// The payload of the first box reached along `path` (an empty path gives
// `bytes` itself); every matching box of each level is searched in order.
std::optional<std::span<const std::uint8_t>> find(std::span<const std::uint8_t> bytes,
                                                  std::span<const char* const> path);
std::optional<std::span<const std::uint8_t>> find(std::span<const std::uint8_t> bytes,
                                                  std::initializer_list<const char*> path);

// The big-endian 32- and 64-bit numbers at `offset`, absent when not all there.
std::optional<std::uint32_t> u32(std::span<const std::uint8_t> bytes, std::uint64_t offset);
std::optional<std::uint64_t> u64(std::span<const std::uint8_t> bytes, std::uint64_t offset);
// The big-endian number of `width` bytes (4 or 8) at `offset`, as tables
// whose entries come in either width store them.
std::optional<std::uint64_t> number(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                    std::uint64_t width);

}  // namespace orv::MP4Box
