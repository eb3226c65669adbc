#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/artwork.h"

// The rules that decide which of a file's pictures a new front cover
// replaces, which are stray covers of another album, which stay, and what the
// written picture list looks like. "Looks different" and "alike" are those of
// CoverLook, with the file's picture first and the new one second.
namespace orv::ArtworkMerge {

// The pictures that hold an image and whose type is `other` or `frontCover`,
// in their order.
std::vector<Artwork> shownCovers(const std::vector<Artwork>& in);

// A usable new cover, a file with shown covers, and every one of them looking
// different from the new cover.
bool replacesCover(const std::optional<Artwork>& newFrontCover, const std::vector<Artwork>& in);

// A new cover for a file that holds no usable cover at all.
bool frontCoverChanges(const std::optional<Artwork>& newFrontCover, const std::vector<Artwork>& in);

// The file's front covers of another album that sit beside a copy of the new
// cover: when one of the shown covers with a look is alike the new cover,
// those of type `frontCover` that look different from it.
std::vector<Artwork> strayCovers(const std::optional<Artwork>& newFrontCover,
                                 const std::vector<Artwork>& in);

// The file's own copy of the new cover beside strays: of the shown covers
// with a look that are alike it, the largest (the first on equal areas).
std::optional<Artwork> ownCoverBesideStray(const std::optional<Artwork>& newFrontCover,
                                           const std::vector<Artwork>& in);

// The new cover, then every non-empty picture that is not shown as a cover
// (type neither `other` nor `frontCover`).
std::vector<Artwork> replacing(const Artwork& newFrontCover, const std::vector<Artwork>& in);

// The new cover, then every non-empty picture whose type is not `frontCover`;
// the list unchanged without a new cover.
std::vector<Artwork> applying(const std::optional<Artwork>& newFrontCover,
                              const std::vector<Artwork>& to);

// The pictures whose SHA-256 is none of the strays'.
std::vector<Artwork> withoutStrays(const std::vector<Artwork>& in,
                                   const std::vector<Artwork>& strays);

// One usable cover per SHA-256: the first, or the first later `frontCover`
// copy when the first is of another type. Pictures that are no usable cover
// all stay.
std::vector<Artwork> withoutDuplicates(const std::vector<Artwork>& in);

// The first shown cover that looks different from the new cover.
std::optional<Artwork> removedPicture(const Artwork& newFrontCover, const std::vector<Artwork>& in);

// The review's texts for repeated usable covers ("same picture twice" →
// "one copy", ...); absent when no cover is repeated.
struct DuplicateChange {
  std::string oldText;
  std::string newText;

  friend bool operator==(const DuplicateChange&, const DuplicateChange&) = default;
};
std::optional<DuplicateChange> duplicateChange(const std::vector<Artwork>& in);

// Width times height, an unknown side counting 0.
std::int64_t area(const Artwork& artwork);
// The larger of width and height, an unknown side counting 0.
std::int64_t longestSide(const Artwork& artwork);

}  // namespace orv::ArtworkMerge
