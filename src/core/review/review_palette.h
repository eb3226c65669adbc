#pragma once

#include <cstdint>
#include <string>

namespace orv {

// An opaque sRGB colour. Each component is its byte divided by 255, exactly;
// the front end builds its own colour type from the three bytes.
struct RgbColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  static constexpr double opacity = 1.0;

  constexpr double redComponent() const { return red / 255.0; }
  constexpr double greenComponent() const { return green / 255.0; }
  constexpr double blueComponent() const { return blue / 255.0; }
  // "#RRGGBB", upper-case hexadecimal.
  std::string hex() const;

  friend constexpr bool operator==(const RgbColor&, const RgbColor&) = default;
};

// The review window's one palette. It is always dark: there is no light
// variant, and neither the system appearance nor its accent colour changes
// it. Views that need a fainter shade apply their own opacity.
namespace ReviewPalette {

inline constexpr RgbColor page{0x0E, 0x0E, 0x12};
inline constexpr RgbColor panel{0x16, 0x16, 0x1B};
inline constexpr RgbColor control{0x1D, 0x1D, 0x23};
inline constexpr RgbColor thumbTint{0x24, 0x18, 0x20};
inline constexpr RgbColor hairline{0x2A, 0x2A, 0x32};
inline constexpr RgbColor tabRule{0x23, 0x23, 0x29};
inline constexpr RgbColor groupMark{0x4A, 0x4A, 0x54};
inline constexpr RgbColor textPrimary{0xF3, 0xF3, 0xF5};
inline constexpr RgbColor textSecondary{0xA7, 0xA7, 0xB0};
inline constexpr RgbColor textTertiary{0x6C, 0x6C, 0x75};
inline constexpr RgbColor accent{0xB8, 0x0A, 0x45};
inline constexpr RgbColor accentHi{0xE2, 0x3A, 0x6E};
inline constexpr RgbColor green{0x37, 0xC2, 0x6A};
inline constexpr RgbColor amber{0xE0, 0xA4, 0x3B};
inline constexpr RgbColor red{0xE5, 0x48, 0x4D};
inline constexpr RgbColor blue{0x0A, 0x84, 0xFF};

}  // namespace ReviewPalette
}  // namespace orv
