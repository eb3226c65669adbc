/*
 * Builds boxes as byte vectors, inner ones first, since `box` wraps a finished payload and `join`
 * puts siblings in a row.
 */
#include "testlib/mp4_test_boxes.h"

namespace orv::test::mp4 {

void append32(BoxBytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

void append64(BoxBytes& b, std::uint64_t v) {
  append32(b, static_cast<std::uint32_t>(v >> 32));
  append32(b, static_cast<std::uint32_t>(v));
}

BoxBytes box(std::string_view type, const BoxBytes& payload) {
  BoxBytes b;
  // The size counts its own four bytes and the type's: an empty payload gives 8.
  append32(b, static_cast<std::uint32_t>(payload.size() + 8));
  // `type` must have at least four characters.
  b.insert(b.end(), type.begin(), type.begin() + 4);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

BoxBytes join(std::initializer_list<BoxBytes> parts) {
  BoxBytes out;
  for (const BoxBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace orv::test::mp4
