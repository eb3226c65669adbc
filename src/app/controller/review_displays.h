#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controller/album_cover_alignment.h"
#include "controller/review_item.h"
#include "review/review_display.h"

namespace orv {

// What the rows need to know of the controller besides the items.
struct ReviewListFacts {
  bool journalOpen = false;   // the undo journal could be opened: rows may be applied
  bool bulkApplying = false;  // a bulk apply writes: album covers stay as they are
  // By album group key: whether the consolidation command would change
  // anything in that group. A group missing here would change nothing.
  std::map<std::string, bool> consolidationChanges;
  // When set, answers the same for one group, given its rows in list order,
  // in place of `consolidationChanges`; asked only for groups whose rows
  // are built again.
  std::function<bool(const std::string& key, const std::vector<ReviewItem*>& rows)>
      consolidationWouldChange;
};

// Turns the controller's items into the rows of the review list.
namespace ReviewDisplays {

// What one row takes from its album group and the controller.
struct RowContext {
  bool journalOpen = false;
  std::optional<std::string> groupArtist;
  bool consolidateWouldChange = false;
};

// The artist a group heading shows, from the group key's owner (after its
// first U+001F) and the album artist and artist of its rows; none when no
// artist can be named.
std::optional<std::string> headingArtist(const std::string& groupKey,
                                         const std::vector<const ReviewItem*>& rows);

// The heading artist of every album group, by group key.
std::map<std::string, std::string> headingArtistsByKey(const std::vector<ReviewItem*>& items);

// The two pictures of a row's thumbnail: the cover Apply writes, and the
// file's own cover it replaces (or simply shows).
struct ThumbnailCovers {
  std::optional<Artwork> shown;
  std::optional<Artwork> file;
};
ThumbnailCovers thumbnailCovers(const ReviewItem& item);

// One row. Fills the item's memos through its facts.
ReviewDisplay makeReviewDisplay(ReviewItem& item, const RowContext& context);

// Gives every album one cover, then one row per item in list order.
std::vector<ReviewDisplay> makeReviewDisplays(const std::vector<ReviewItem*>& items,
                                              const ReviewListFacts& facts,
                                              AlbumCoverCopies& copies);

}  // namespace ReviewDisplays
}  // namespace orv
