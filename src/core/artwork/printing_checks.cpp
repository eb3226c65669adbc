/*
 * Weighs the release printings of an album against a fetched cover and the covers in the file. Two
 * judgements are combined: whether a picture replaces the file's covers (replacesCover) and
 * whether two pictures look alike (CoverLook). Looks come from CoverLook's shared table, so
 * comparing one picture repeatedly seldom decodes it again.
 */
#include "artwork/printing_checks.h"

#include <algorithm>

#include "artwork/artwork_merge.h"
#include "artwork/cover_look.h"

namespace orv::ArtworkMerge {

bool printingCheckSettled(const Artwork& printing, const std::vector<Artwork>& strays,
                          const std::vector<Artwork>& in) {
  if (!strays.empty()) {
    // A missing look counts as alike, so a printing that cannot be decoded settles the check here.
    return std::any_of(strays.begin(), strays.end(),
                       [&](const Artwork& stray) { return CoverLook::alike(stray, printing); });
  }
  std::size_t withLook = 0;
  bool anyFront = false;
  for (const Artwork& cover : shownCovers(in)) {
    if (!CoverLook::look(cover)) continue;
    ++withLook;
    anyFront = anyFront || cover.pictureType == Artwork::PictureType::frontCover;
  }
  if (withLook >= 2 && anyFront) return false;
  return !replacesCover(printing, in);
}

bool printingsUnsettled(const std::vector<Artwork>& printings, bool unanswered,
                        const std::vector<Artwork>& in) {
  if (!unanswered) return false;
  if (printings.empty()) return true;
  return std::all_of(printings.begin(), printings.end(),
                     [&](const Artwork& p) { return replacesCover(p, in); });
}

bool replacesOwnAlbumCover(const std::optional<Artwork>& newFrontCover,
                           const std::vector<Artwork>& printings, const std::vector<Artwork>& in) {
  // all_of is true for an empty list, so without the test for empty the answer could be true with
  // no printing read.
  return replacesCover(newFrontCover, in) && !printings.empty() &&
         std::all_of(printings.begin(), printings.end(),
                     [&](const Artwork& p) { return replacesCover(p, in); });
}

std::optional<Artwork> keptPrintingBesideStray(const std::optional<Artwork>& fetched,
                                               const std::vector<Artwork>& printings,
                                               const std::vector<Artwork>& in) {
  for (const Artwork& printing : printings) {
    // The first printing that has strays decides: it is either returned or the search ends with
    // nothing, and later printings are used only as candidates for comparison.
    const auto strays = strayCovers(printing, in);
    if (strays.empty()) continue;
    std::vector<Artwork> candidates;
    if (fetched) candidates.push_back(*fetched);
    candidates.insert(candidates.end(), printings.begin(), printings.end());
    for (const Artwork& stray : strays) {
      for (const Artwork& candidate : candidates) {
        if (CoverLook::alike(stray, candidate)) return std::nullopt;
      }
    }
    return printing;
  }
  return std::nullopt;
}

std::optional<Artwork> biggerPrinting(const Artwork& of, const std::vector<Artwork>& among) {
  const std::int64_t side = longestSide(of);
  if (side >= 500) return std::nullopt;
  // A side of 300 asks for at least 600; a side of 200 would ask for 400, so the floor of 500
  // applies.
  const std::int64_t minimum = std::max<std::int64_t>(500, 2 * side);
  std::optional<Artwork> best;
  for (const Artwork& printing : among) {
    if (longestSide(printing) < minimum || !CoverLook::alike(of, printing)) continue;
    if (!best || area(printing) > area(*best)) best = printing;
  }
  return best;
}

}  // namespace orv::ArtworkMerge
