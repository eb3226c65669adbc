#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "controller/album_cover_alignment.h"
#include "controller/review_displays.h"
#include "controller/review_item.h"
#include "review/review_display.h"

namespace orv {

// The rows of the review list, kept between pushes so that a push rebuilds
// only what changed. An item's row is built again when the item's change
// stamp moved, when the journal's state changed, or when what it takes from
// its album group (the heading artist, the consolidation answer, the album
// cover) changed. An album group is aligned and its heading artist found
// again only when one of its rows changed, joined or left it.
//
// The result equals `ReviewDisplays::makeReviewDisplays` over the same items
// as long as whoever changes an item moves its stamp.
class ReviewDisplayCache {
 public:
  std::vector<ReviewDisplay> build(const std::vector<ReviewItem*>& items,
                                   const ReviewListFacts& facts, AlbumCoverCopies& copies);
  // Forgets every row (after the list was cleared).
  void clear();

  // How many rows the last build made afresh.
  std::size_t rebuiltCount() const { return rebuilt_; }

 private:
  struct Row {
    std::uint64_t stamp = 0;
    ReviewDisplays::RowContext context;
    ReviewDisplay display;
    std::uint64_t seen = 0;  // the build that last listed the row
  };
  struct Group {
    std::vector<std::pair<std::int64_t, std::uint64_t>> members;  // id and stamp, in order
    std::optional<std::string> artist;
    std::uint64_t seen = 0;
  };

  std::unordered_map<std::int64_t, Row> rows_;
  std::unordered_map<std::string, Group> groups_;
  std::optional<bool> journalOpen_;
  std::uint64_t generation_ = 0;
  std::size_t rebuilt_ = 0;
};

}  // namespace orv
