/*
 * Writes a colour as text by splitting each byte into two four-bit halves, so 0x0A keeps its
 * leading zero as "0A".
 */
#include "review/review_palette.h"

namespace orv {

std::string RgbColor::hex() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "#";
  for (std::uint8_t byte : {red, green, blue}) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

}  // namespace orv
