/*
 * Assigns the rows of one album name to owners and rewrites their group keys. regroup collects
 * facts and kept owners, lets AlbumHeading::owners decide, and returns facts and owners for the
 * album-name question.
 */
#include "controller/album_regrouping.h"

namespace orv::AlbumRegrouping {

std::string groupKey(const std::string& nameKey, const std::string& owner) {
  std::string key = nameKey;
  key += AlbumHeading::kKeySeparator;
  key += owner;
  return key;
}

std::optional<std::string> keptOwner(const ReviewItem& item) {
  const bool pinned = item.consolidated || item.status == ReviewItem::Status::applied ||
                      item.status == ReviewItem::Status::skipped;
  if (!pinned || !item.groupKey) return std::nullopt;
  // Undoes groupKey: a name key, the separator and "x" give back "x". A key without a separator
  // pins nothing.
  const std::size_t separator = item.groupKey->find(AlbumHeading::kKeySeparator);
  if (separator == std::string::npos) return std::nullopt;
  return item.groupKey->substr(separator + 1);
}

Regrouped regroup(const std::vector<std::shared_ptr<ReviewItem>>& items, const std::string& nameKey,
                  bool nameUnknown) {
  std::vector<ReviewItem*> rows;
  Regrouped found;
  std::vector<std::optional<std::string>> kept;
  // rows, facts and kept are filled together, so one index means the same row in each, and owners
  // is read by that index too.
  for (const auto& item : items) {
    if (!item->headingFacts || item->headingFacts->nameKey != nameKey) continue;
    rows.push_back(item.get());
    found.facts.push_back(*item->headingFacts);
    kept.push_back(keptOwner(*item));
  }
  found.owners = AlbumHeading::owners(found.facts, kept, nameUnknown);
  for (std::size_t i = 0; i < rows.size() && i < found.owners.size(); ++i) {
    rows[i]->groupKey = groupKey(nameKey, found.owners[i]);
  }
  return found;
}

}  // namespace orv::AlbumRegrouping
