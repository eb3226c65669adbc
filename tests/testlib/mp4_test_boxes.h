#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

// MPEG-4 boxes built by hand, for tests of the box walks.
namespace orv::test::mp4 {

using BoxBytes = std::vector<std::uint8_t>;

// Appends `v` big-endian.
void append32(BoxBytes& b, std::uint32_t v);
void append64(BoxBytes& b, std::uint64_t v);
// A box of the four-letter `type` around `payload`, with a 32-bit size.
BoxBytes box(std::string_view type, const BoxBytes& payload);
BoxBytes join(std::initializer_list<BoxBytes> parts);

}  // namespace orv::test::mp4
