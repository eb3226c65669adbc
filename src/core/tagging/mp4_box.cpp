/*
 * Decodes big-endian numbers and size-prefixed boxes from a span of bytes. The number readers
 * check their bounds and give nothing rather than read past the end; the child walk uses them to
 * list one level of boxes, and the path search recurses over such lists. Payloads are returned as
 * views into the caller's bytes, which must outlive them.
 */
#include "tagging/mp4_box.h"

namespace orv::MP4Box {

std::optional<std::uint32_t> u32(std::span<const std::uint8_t> b, std::uint64_t offset) {
  // Testing the size first keeps the subtraction from wrapping, and no sum with a huge offset is
  // formed. With 10 bytes, 6 is the last offset accepted.
  if (b.size() < 4 || offset > b.size() - 4) return std::nullopt;
  const auto* p = b.data() + offset;
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

std::optional<std::uint64_t> u64(std::span<const std::uint8_t> b, std::uint64_t offset) {
  const auto high = u32(b, offset);
  const auto low = offset <= UINT64_MAX - 4 ? u32(b, offset + 4) : std::nullopt;
  if (!high || !low) return std::nullopt;
  return (std::uint64_t{*high} << 32) | *low;
}

std::optional<std::uint64_t> number(std::span<const std::uint8_t> b, std::uint64_t offset,
                                    std::uint64_t width) {
  if (width == 8) return u64(b, offset);
  const auto v = u32(b, offset);
  return v ? std::optional<std::uint64_t>(*v) : std::nullopt;
}

std::vector<Child> children(std::span<const std::uint8_t> b) {
  std::vector<Child> out;
  std::uint64_t pos = 0;
  while (b.size() - pos >= 8) {
    std::uint64_t size = *u32(b, pos);
    std::uint64_t header = 8;
    if (size == 0) {
      size = b.size() - pos;
    } else if (size == 1) {
      const auto large = u64(b, pos + 8);
      if (!large) break;
      size = *large;
      header = 16;
    }
    // A size of at least the header makes each pass advance, and one within the remaining bytes
    // keeps `pos` from passing the end, so the unsigned subtractions cannot wrap.
    if (size < header || size > b.size() - pos) break;
    const auto* type = b.data() + pos + 4;
    // ISO Latin-1 bytes as UTF-8 text.
    std::string name;
    for (int i = 0; i < 4; ++i) {
      if (type[i] < 0x80) {
        name += static_cast<char>(type[i]);
      } else {
        // Bytes from 0x80 up become two: 0xA9 gives 0xC2 0xA9, so a path must spell such a type in
        // UTF-8.
        name += static_cast<char>(0xC0 | (type[i] >> 6));
        name += static_cast<char>(0x80 | (type[i] & 0x3F));
      }
    }
    out.push_back({std::move(name), pos + header, pos + size});
    pos += size;
  }
  return out;
}

std::optional<std::span<const std::uint8_t>> find(std::span<const std::uint8_t> bytes,
                                                  std::span<const char* const> path) {
  if (path.empty()) return bytes;
  for (const Child& child : children(bytes)) {
    if (child.type != path.front()) continue;
    const auto payload = bytes.subspan(child.payloadBegin, child.payloadEnd - child.payloadBegin);
    // A matching box without the rest of the path does not end the search; its next sibling of the
    // same type is tried.
    if (const auto found = find(payload, path.subspan(1))) return found;
  }
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> find(std::span<const std::uint8_t> bytes,
                                                  std::initializer_list<const char*> path) {
  return find(bytes, std::span<const char* const>(path.begin(), path.size()));
}

}  // namespace orv::MP4Box
