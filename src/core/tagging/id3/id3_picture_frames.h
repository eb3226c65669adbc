#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/artwork.h"

// The APIC frames of a raw ID3v2.3 or ID3v2.4 tag, for pictures that the
// metadata layer returned without an image.
namespace orv::ID3PictureFrames {

struct Picture {
  int pictureType = 0;  // the type byte as stored, 0 to 255
  std::vector<std::uint8_t> image;
  friend bool operator==(const Picture&, const Picture&) = default;
};

// One entry per APIC frame in tag order (none for a frame without a usable
// JPEG, PNG or GIF image), or none when the tag cannot be walked.
std::optional<std::vector<std::optional<Picture>>> pictures(std::span<const std::uint8_t> inTag);

// The pictures with the one picture lacking an image replaced by the one raw
// picture that matches none of the others; otherwise unchanged.
std::vector<Artwork> recovered(const std::vector<Artwork>& pictures,
                               const std::vector<std::optional<Picture>>& frames);

}  // namespace orv::ID3PictureFrames
