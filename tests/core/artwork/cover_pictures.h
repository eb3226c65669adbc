#pragma once

#include <string>

#include "model/artwork.h"
#include "support/bytes.h"

// Real cover pictures made with ImageMagick (and python3-pil where a picture
// needs an EXIF orientation) in a private folder, each on first use in the
// test process.
//
// Covers: "a.png" (600 x 600: a red-to-navy gradient, a gold disc, a white
// bar), the unrelated "b.png" (green-to-black gradient, magenta triangle) and
// "c.png" (white with a black left half and a cyan disc), and copies and
// variants of A named after what was done to them (see cover_pictures.cpp).
namespace orv::test::CoverPictures {

// False when ImageMagick cannot make the first cover; tests then stop at once.
bool ready();
std::string path(const std::string& name);
Bytes bytes(const std::string& name);
Artwork artwork(const std::string& name,
                Artwork::PictureType type = Artwork::PictureType::frontCover);

// A PNG whose header claims `width` by `height` pixels, followed by a few
// rows of real data: a picture that cannot be decoded within any sane limit.
Bytes hugeClaimPNG(int width, int height);

}  // namespace orv::test::CoverPictures
