#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "albums/compilation_detection.h"
#include "controller/review_item.h"

// Consolidation of one album group: its ready rows are made to agree on the
// album name, album artist, compilation flag and disc total. A change to the
// rows' proposals only; nothing is written until the user applies the rows.
namespace orv::AlbumConsolidation {

using Items = std::vector<std::shared_ptr<ReviewItem>>;

// Whether a row's proposal lands on an album of the candidate's own artist
// (remembered in the row, hence the row is not const).
using LandsOnOwnAlbum = std::function<bool(ReviewItem&, const Candidate&)>;

// What consolidating a group would set.
struct Plan {
  std::vector<int> targets;  // ids of the group's ready rows, in list order
  CompilationDetection::Decision decision;
  std::optional<std::int64_t> groupDiscTotal;
  std::string title;  // the first target's group title, or "this album"

  friend bool operator==(const Plan&, const Plan&) = default;
};

// The plan for a group key; absent with fewer than two ready rows.
std::optional<Plan> plan(const Items& items, const std::string& key,
                         const LandsOnOwnAlbum& landsOnOwnAlbum);

// For every group with a plan, whether consolidating it would change a
// proposal.
std::map<std::string, bool> changesByKey(const Items& items,
                                         const LandsOnOwnAlbum& landsOnOwnAlbum);

// Whether consolidating the group `key` would change a proposal, given the
// rows of the list that carry that key, in list order (others are ignored).
bool wouldChange(const std::vector<ReviewItem*>& rows, const std::string& key,
                 const LandsOnOwnAlbum& landsOnOwnAlbum);

// Stages a confirmed plan on its targets that are still ready rows of the
// group `key` (a row the list lost or that moved to another group meanwhile
// is left alone), re-settling each with `settle`; answers the number staged.
std::size_t stage(const Items& items, const std::string& key, const Plan& plan,
                  const std::function<void(ReviewItem&)>& settle);

}  // namespace orv::AlbumConsolidation
