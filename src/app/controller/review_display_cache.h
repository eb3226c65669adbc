#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "controller/album_cover_alignment.h"
#include "controller/review_displays.h"
#include "controller/review_item.h"
#include "review/review_display.h"
#include "review/review_display_list.h"

namespace orv {

// The rows of the review list, kept between pushes so that a push rebuilds
// only what changed. An item's row is built again when the item was marked
// changed, when the journal's state changed, or when what it takes from its
// album group (the heading artist, the consolidation answer, the album cover)
// changed. An album group is aligned and its heading artist found again only
// when one of its rows changed, joined or left it.
//
// Whoever changes an item marks it (`markChanged`), or marks every item when
// it cannot tell which; the result then equals
// `ReviewDisplays::makeReviewDisplays` over the same items. Debug builds
// check that it does, at every build.
class ReviewDisplayCache {
 public:
  // The rows of the items in order; a row that was not built again is the
  // same shared row as in the build before.
  ReviewDisplayList build(const std::vector<ReviewItem*>& items, const ReviewListFacts& facts,
                          AlbumCoverCopies& copies);
  // The item's row is to be built again at the next build.
  void markChanged(int id) { changed_.insert(id); }
  // Every row is to be built again at the next build.
  void markAllChanged() { allChanged_ = true; }
  // Forgets every row (after the list was cleared).
  void clear();

  // How many rows the last build made afresh.
  std::size_t rebuiltCount() const { return rebuilt_; }

 private:
  struct Row {
    ReviewDisplays::RowContext context;
    ReviewDisplayList::Row display;
    std::uint64_t seen = 0;  // the build that last listed the row
  };
  struct Group {
    std::vector<int> members;  // the ids of its rows, in list order
    std::optional<std::string> artist;
    bool consolidateWouldChange = false;
    std::uint64_t seen = 0;
  };

  std::unordered_map<int, Row> rows_;
  std::unordered_set<int> changed_;
  bool allChanged_ = true;
  std::unordered_map<std::string, Group> groups_;
  std::optional<bool> journalOpen_;
  std::uint64_t generation_ = 0;
  std::size_t rebuilt_ = 0;
};

}  // namespace orv
