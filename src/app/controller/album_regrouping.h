#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "albums/album_headings.h"
#include "controller/review_item.h"

// The album groups of the review list: rows that share an album-name key are
// split into albums by owner, and each row's group key is the name key,
// U+001F and its owner. Rows that are consolidated, applied or skipped keep
// the owner they have, so that they never move.
namespace orv::AlbumRegrouping {

// The group key of an album-name key and an owner.
std::string groupKey(const std::string& nameKey, const std::string& owner);

// The owner that pins the row to its group: the text after the first U+001F
// of the group key of a consolidated, applied or skipped row; absent
// otherwise.
std::optional<std::string> keptOwner(const ReviewItem& item);

// What regrouping one name key found: the facts and owners of the rows
// sharing it, in list order (what the album-name question decides on).
struct Regrouped {
  std::vector<AlbumHeading::Facts> facts;
  std::vector<std::string> owners;
};

// Gives every row whose heading facts carry `nameKey` its group key anew;
// `nameUnknown` tells that the database does not know the name.
Regrouped regroup(const std::vector<std::shared_ptr<ReviewItem>>& items, const std::string& nameKey,
                  bool nameUnknown);

}  // namespace orv::AlbumRegrouping
