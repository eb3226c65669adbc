#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/artwork.h"
#include "support/bytes.h"

// Whether two pictures show visibly different covers. Another printing, size
// or compression of one cover has other bytes but the same look: two tiny
// thumbnails, one in colour (8 by 8) and one in grey (32 by 32). Two pictures
// look different only when both their colours and their shapes differ.
//
// Looks are kept per picture identity (SHA-256) in one process-wide table,
// safe to use from any thread; decoding runs outside its lock.
namespace orv::CoverLook {

struct Look {
  std::vector<std::uint8_t> colour;  // 8 x 8 pixels, red, green, blue each, row by row
  std::vector<std::uint8_t> grey;    // 32 x 32 grey values, row by row

  friend bool operator==(const Look&, const Look&) = default;
};

// A colour gap below this is the same colour.
inline constexpr double colourGapLimit = 20.0;
// A shape match at or above this is the same shape.
inline constexpr double shapeMatchLimit = 0.5;
// The table is emptied when a look is about to be stored while it holds more.
inline constexpr std::size_t tableLimit = 4096;

// The look of image bytes (upright, stretched to the squares whatever the
// aspect ratio, transparent areas black). Absent when they cannot be decoded.
std::optional<Look> look(const Bytes& data);

// The look of a picture, from the table or computed once and kept (also when
// absent). Only a usable cover is decoded; any other picture has no look.
std::optional<Look> look(const Artwork& artwork);

// The mean absolute difference of the colour values (0 to 255).
double colourGap(const Look& a, const Look& b);

// The correlation of the grey values (-1 to 1); 0 when either is flat.
double shapeMatch(const Look& a, const Look& b);

// Another SHA-256, both looks present, a colour gap of 20 or more and a shape
// match below 0.5. A picture without a look never looks different.
bool looksDifferent(const Artwork& a, const Artwork& b);

// The opposite of looksDifferent: the same picture, a missing look, or
// similar looks.
inline bool alike(const Artwork& a, const Artwork& b) {
  return !looksDifferent(a, b);
}

// Computes the looks of the pictures not yet in the table.
void warm(const std::vector<Artwork>& artworks);

// How many pictures the table holds (for tests and diagnostics).
std::size_t tableCount();

}  // namespace orv::CoverLook
