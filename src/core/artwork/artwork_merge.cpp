/*
 * Sorts a song's pictures against a new front cover and builds the picture lists that result. The
 * predicates and finders start from shownCovers and compare through CoverLook, while the list
 * builders filter by type, emptiness or SHA-256. strayCovers feeds ownCoverBesideStray, and a list
 * of strays can be handed to withoutStrays. The functions take their input as const and return
 * copies, so they can be called in any order; the one state behind them is the look table in
 * CoverLook.
 */
#include "artwork/artwork_merge.h"

#include <algorithm>
#include <map>
#include <set>

#include "artwork/cover_look.h"
#include "support/numbers.h"

namespace orv::ArtworkMerge {
namespace {

bool isShownType(Artwork::PictureType type) {
  return type == Artwork::PictureType::other || type == Artwork::PictureType::frontCover;
}

// Drops shown pictures that cannot be decoded, since neither likeness nor difference can be judged
// for them.
std::vector<Artwork> shownCoversWithLook(const std::vector<Artwork>& in) {
  std::vector<Artwork> out;
  for (const Artwork& a : shownCovers(in)) {
    if (CoverLook::look(a)) out.push_back(a);
  }
  return out;
}

}  // namespace

std::int64_t area(const Artwork& artwork) {
  return artwork.pixelWidth.value_or(0) * artwork.pixelHeight.value_or(0);
}

std::int64_t longestSide(const Artwork& artwork) {
  return std::max(artwork.pixelWidth.value_or(0), artwork.pixelHeight.value_or(0));
}

std::vector<Artwork> shownCovers(const std::vector<Artwork>& in) {
  std::vector<Artwork> out;
  for (const Artwork& a : in) {
    if (a.hasImage && isShownType(a.pictureType)) out.push_back(a);
  }
  return out;
}

bool replacesCover(const std::optional<Artwork>& newFrontCover, const std::vector<Artwork>& in) {
  if (!newFrontCover || !newFrontCover->isUsableCover()) return false;
  const auto shown = shownCovers(in);
  // all_of is true for an empty list, so without this check a file with no shown covers would
  // count as having its cover replaced.
  if (shown.empty()) return false;
  // looksDifferent is false when a look is missing, so one undecodable shown picture is enough to
  // make the answer false.
  return std::all_of(shown.begin(), shown.end(), [&](const Artwork& cover) {
    return CoverLook::looksDifferent(cover, *newFrontCover);
  });
}

bool frontCoverChanges(const std::optional<Artwork>& newFrontCover,
                       const std::vector<Artwork>& in) {
  if (!newFrontCover) return false;
  return std::none_of(in.begin(), in.end(), [](const Artwork& a) { return a.isUsableCover(); });
}

std::vector<Artwork> strayCovers(const std::optional<Artwork>& newFrontCover,
                                 const std::vector<Artwork>& in) {
  if (!newFrontCover || !newFrontCover->isUsableCover() || !CoverLook::look(*newFrontCover)) {
    return {};
  }
  const auto withLook = shownCoversWithLook(in);
  // Without a copy of the new cover in the file, nothing proves that the differing covers are the
  // strays. A picture of type `other` can give that proof, but it is not reported as a stray
  // below.
  const bool carriesNewCover = std::any_of(withLook.begin(), withLook.end(), [&](const Artwork& a) {
    return CoverLook::alike(a, *newFrontCover);
  });
  if (!carriesNewCover) return {};
  std::vector<Artwork> strays;
  for (const Artwork& a : withLook) {
    if (a.pictureType == Artwork::PictureType::frontCover &&
        CoverLook::looksDifferent(a, *newFrontCover)) {
      strays.push_back(a);
    }
  }
  return strays;
}

std::optional<Artwork> ownCoverBesideStray(const std::optional<Artwork>& newFrontCover,
                                           const std::vector<Artwork>& in) {
  if (!newFrontCover || strayCovers(newFrontCover, in).empty()) return std::nullopt;
  std::optional<Artwork> own;
  for (const Artwork& a : shownCoversWithLook(in)) {
    if (!CoverLook::alike(a, *newFrontCover)) continue;
    // The strict comparison keeps the earlier picture on a tie: areas 250000, 360000 and 360000
    // choose the second.
    if (!own || area(a) > area(*own)) own = a;
  }
  return own;
}

// Unlike applying, this also drops pictures of type `other`. From an `other`, a `frontCover` and a
// picture of a third type, all non-empty, it gives the new cover and the third; applying would
// keep the `other` too.
std::vector<Artwork> replacing(const Artwork& newFrontCover, const std::vector<Artwork>& in) {
  std::vector<Artwork> out{newFrontCover};
  for (const Artwork& a : in) {
    if (!a.data.empty() && !isShownType(a.pictureType)) out.push_back(a);
  }
  return out;
}

std::vector<Artwork> applying(const std::optional<Artwork>& newFrontCover,
                              const std::vector<Artwork>& to) {
  if (!newFrontCover) return to;
  std::vector<Artwork> out{*newFrontCover};
  for (const Artwork& a : to) {
    if (!a.data.empty() && a.pictureType != Artwork::PictureType::frontCover) out.push_back(a);
  }
  return out;
}

std::vector<Artwork> withoutStrays(const std::vector<Artwork>& in,
                                   const std::vector<Artwork>& strays) {
  std::set<std::string> gone;
  // Matching by digest removes every byte-identical copy of a stray, whatever its picture type.
  for (const Artwork& s : strays) gone.insert(s.sha256Hex);
  std::vector<Artwork> out;
  for (const Artwork& a : in) {
    if (!gone.count(a.sha256Hex)) out.push_back(a);
  }
  return out;
}

std::vector<Artwork> withoutDuplicates(const std::vector<Artwork>& in) {
  // The position that stays for each SHA-256 of a usable cover.
  std::map<std::string, std::size_t> kept;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (!in[i].isUsableCover()) continue;
    // emplace leaves an existing entry alone, so `place` points at the position kept so far when
    // `first` is false.
    auto [place, first] = kept.emplace(in[i].sha256Hex, i);
    // The position moves at most once per digest, because a kept `frontCover` is not displaced.
    // With the same image as `other` at 0 and `frontCover` at 1 and 2, position 1 stays.
    if (!first && in[place->second].pictureType != Artwork::PictureType::frontCover &&
        in[i].pictureType == Artwork::PictureType::frontCover) {
      place->second = i;
    }
  }
  std::vector<Artwork> out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // A second pass keeps the input order. at() finds its key because the first pass entered each
    // usable cover.
    if (!in[i].isUsableCover() || kept.at(in[i].sha256Hex) == i) out.push_back(in[i]);
  }
  return out;
}

std::optional<Artwork> removedPicture(const Artwork& newFrontCover,
                                      const std::vector<Artwork>& in) {
  for (const Artwork& a : shownCovers(in)) {
    if (CoverLook::looksDifferent(a, newFrontCover)) return a;
  }
  return std::nullopt;
}

std::optional<DuplicateChange> duplicateChange(const std::vector<Artwork>& in) {
  std::map<std::string, std::int64_t> counts;
  for (const Artwork& a : in) {
    // Counts the same pictures that withoutDuplicates merges, so the text and the written list
    // agree.
    if (a.isUsableCover()) ++counts[a.sha256Hex];
  }
  std::vector<std::int64_t> repeated;
  for (const auto& [sha, count] : counts) {
    if (count > 1) repeated.push_back(count);
  }
  if (repeated.empty()) return std::nullopt;
  // Counts of 2 and 3 for two different images give the general text; counts of 3 and 1 leave one
  // repeated image and name its number.
  if (repeated.size() > 1) return DuplicateChange{"repeated pictures", "one copy each"};
  if (repeated.front() == 2) return DuplicateChange{"same picture twice", "one copy"};
  return DuplicateChange{"same picture " + numbers::format(repeated.front()) + " times",
                         "one copy"};
}

}  // namespace orv::ArtworkMerge
