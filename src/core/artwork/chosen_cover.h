#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/artwork.h"

// Turns a picture or a song that the user chose as a cover into the front
// cover to write, or into the reason it cannot be used. Upright JPEG and PNG
// pictures are kept byte for byte; everything else the image reader can read
// is rendered upright and encoded again.
namespace orv::ChosenCover {

enum class Failure { unreadable, tooLarge, notAPicture, songHasNoCover, songCoverUnusable };

// A front cover, or why there is none.
using Outcome = std::variant<Artwork, Failure>;

// Pictures larger than this many bytes (25 MB) are refused.
inline constexpr std::size_t maximumBytes = 25u * 1024u * 1024u;

// The longer side a picture is decoded at to prove that it can be decoded.
inline constexpr std::int64_t decodeCheckSize = 64;

// JPEG quality of re-encoded pictures.
inline constexpr double jpegQuality = 0.92;

// The ten lower-case extensions that count as picture files.
const std::set<std::string>& pictureExtensions();

// The alert text shown for a failure.
std::string_view alertText(Failure failure);

Outcome artwork(const Bytes& from);

// The first cover that the review shows for another song's pictures.
Outcome songCover(const std::vector<Artwork>& in);

inline bool succeeded(const Outcome& o) {
  return std::holds_alternative<Artwork>(o);
}

}  // namespace orv::ChosenCover
