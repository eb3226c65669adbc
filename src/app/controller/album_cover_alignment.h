#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "controller/review_item.h"
#include "model/artwork.h"

namespace orv {

// The copies of album covers that the songs of a group are given: a cover
// over the online size limits is shrunk once and the copy kept; a cover
// within them is written as it is. Both are kept by the SHA-256 of the cover
// the album chose (not of the copy), so asking again for the same cover finds
// the copy made the first time. Emptied when the list is cleared.
class AlbumCoverCopies {
 public:
  // The copy of `cover` to write.
  Artwork copyOf(const Artwork& cover);
  void clear();
  // How many covers were shrunk since the last clear.
  std::size_t shrunkCount() const { return copies_.size(); }

 private:
  std::unordered_map<std::string, Artwork> copies_;  // by the chosen cover's SHA-256
  std::unordered_set<std::string> kept_;             // SHA-256 of covers written as they are
};

// One front cover per album of the review list. Rows of one album group that
// name the same album (case and accents folded) and album artist share an
// album; a backed ready row or an applied row joins it, unless its cover
// search runs or its match pick waits for the connection. Every album of two
// or more rows chooses one cover, which the ready rows without a chosen cover
// take as `albumCover`; applied rows keep the cover they were written with.
namespace AlbumCoverAlignment {

// The album a row joins ("" when it joins none): its group key, U+0001, the
// folded album, U+0001, the folded album artist or else artist.
std::string albumKey(const ReviewItem& item);

// Aligns the rows of one album group (or rows without group), given in list
// order. True when a row's album cover was added, removed or replaced; the
// ids of those rows are added to `changed` when it is given.
bool alignGroup(const std::vector<ReviewItem*>& rows, AlbumCoverCopies& copies,
                std::vector<int>* changed = nullptr);

// Aligns the whole list; changes nothing and answers false while a bulk
// apply writes.
bool alignAlbumCovers(const std::vector<ReviewItem*>& items, bool bulkApplying,
                      AlbumCoverCopies& copies, std::vector<int>* changed = nullptr);

}  // namespace AlbumCoverAlignment
}  // namespace orv
