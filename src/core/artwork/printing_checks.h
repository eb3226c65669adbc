#pragma once

#include <optional>
#include <vector>

#include "model/artwork.h"

// The checks of a fetched cover against the album's release printings, read
// at a small size in the order given: whether a printing settles the check,
// whether the printings read so far decide it, whether the fetched cover
// replaces the file's own album cover, which printing the file keeps beside
// its strays, and the bigger printing of a small cover.
namespace orv::ArtworkMerge {

// With strays: the printing is alike one of them. Without: false while the
// file shows two or more covers with a look, one of them a `frontCover`;
// otherwise true when the printing does not replace the file's covers.
bool printingCheckSettled(const Artwork& printing, const std::vector<Artwork>& strays,
                          const std::vector<Artwork>& in);

// Whether the check must be asked again later: false when every read was
// answered; true when something went unanswered and nothing was read, or when
// every printing read replaces the file's covers.
bool printingsUnsettled(const std::vector<Artwork>& printings, bool unanswered,
                        const std::vector<Artwork>& in);

// The fetched cover replaces the file's covers, a printing was read, and
// every printing replaces them too.
bool replacesOwnAlbumCover(const std::optional<Artwork>& newFrontCover,
                           const std::vector<Artwork>& printings, const std::vector<Artwork>& in);

// The first printing with strays beside it in the file, when each of those
// strays looks different from the fetched cover and from every printing.
std::optional<Artwork> keptPrintingBesideStray(const std::optional<Artwork>& fetched,
                                               const std::vector<Artwork>& printings,
                                               const std::vector<Artwork>& in);

// For a cover under 500 pixels: of the printings at least twice its longest
// side (and at least 500) that are alike it, the largest (the first on equal
// areas).
std::optional<Artwork> biggerPrinting(const Artwork& of, const std::vector<Artwork>& among);

}  // namespace orv::ArtworkMerge
