/*
 * Picks the album record whose title fits a wanted name best. Both functions rank titles with
 * albumNameRank, where a lower number is better and no rank rules the record out. They differ in
 * ties: albumGroup collects the tied groups and leaves the choice to CandidateSelection, while
 * albumRef settles them itself in one pass.
 */
#include "artwork/artwork_source.h"

#include "matching/album_choice.h"

namespace orv::ArtworkSource {

std::optional<ReleaseGroupRef> albumGroup(const std::optional<std::string>& named,
                                          const std::vector<ReleaseGroupRef>& in) {
  std::vector<ReleaseGroupRef> best;
  int bestRank = 0;
  for (const ReleaseGroupRef& group : in) {
    const auto rank = albumNameRank(named, group.title);
    if (!rank) continue;
    // A better rank discards the groups gathered so far: ranks 2, 1, 1 end with the last two.
    if (best.empty() || *rank < bestRank) {
      best.clear();
      bestRank = *rank;
    }
    if (*rank == bestRank) best.push_back(group);
  }
  return CandidateSelection::bestReleaseGroup(best, std::nullopt);
}

std::optional<AlbumRef> albumRef(const std::optional<std::string>& named,
                                 const std::vector<AlbumRef>& in) {
  // Points into `in`, and is copied on return.
  const AlbumRef* choice = nullptr;
  int choiceRank = 0;
  for (const AlbumRef& album : in) {
    const auto rank = albumNameRank(named, album.title);
    if (!rank) continue;
    if (choice == nullptr) {
      choice = &album;
      choiceRank = *rank;
      continue;
    }
    bool better = false;
    if (*rank != choiceRank) {
      better = *rank < choiceRank;
    } else if (album.isStudio != choice->isStudio) {
      better = album.isStudio;
    } else {
      const std::string date = album.date.value_or("9999");
      const std::string choiceDate = choice->date.value_or("9999");
      if (date != choiceDate) {
        better = date < choiceDate;
      } else {
        better = album.id < choice->id;
      }
    }
    if (better) {
      choice = &album;
      choiceRank = *rank;
    }
  }
  if (choice == nullptr) return std::nullopt;
  return *choice;
}

}  // namespace orv::ArtworkSource
