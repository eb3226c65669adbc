#include "controller/review_display_cache.h"

#include <string_view>

namespace orv {

ReviewDisplayList ReviewDisplayCache::build(const std::vector<ReviewItem*>& items,
                                            const ReviewListFacts& facts,
                                            AlbumCoverCopies& copies) {
  ++generation_;
  rebuilt_ = 0;
  const bool journalChanged = journalOpen_ != facts.journalOpen;
  journalOpen_ = facts.journalOpen;
  const bool all = allChanged_ || journalChanged;
  auto changed = [&](const ReviewItem& item) { return all || changed_.count(item.id) != 0; };

  // The rows of each album group, in list order (keys borrowed from the items).
  std::unordered_map<std::string_view, std::vector<std::size_t>> byGroup;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i]->groupKey) byGroup[*items[i]->groupKey].push_back(i);
  }

  // Groups whose rows changed, joined or left are aligned again and all
  // their rows rebuilt: one row's change may move another row's album cover.
  std::vector<const Group*> groupOf(items.size(), nullptr);
  std::vector<bool> regrouped(items.size(), false);
  for (const auto& [keyView, members] : byGroup) {
    const std::string key(keyView);
    Group& group = groups_[key];
    group.seen = generation_;
    if (!facts.consolidationWouldChange) {
      const auto consolidation = facts.consolidationChanges.find(key);
      group.consolidateWouldChange =
          consolidation != facts.consolidationChanges.end() && consolidation->second;
    }
    bool same = group.members.size() == members.size();
    for (std::size_t m = 0; m < members.size(); ++m) {
      const ReviewItem& item = *items[members[m]];
      groupOf[members[m]] = &group;
      same = same && group.members[m] == item.id && !changed(item);
    }
    if (same) continue;
    std::vector<ReviewItem*> rows;
    rows.reserve(members.size());
    for (std::size_t m : members) rows.push_back(items[m]);
    if (!facts.bulkApplying) AlbumCoverAlignment::alignGroup(rows, copies);
    if (facts.consolidationWouldChange) {
      group.consolidateWouldChange = facts.consolidationWouldChange(key, rows);
    }
    group.artist = ReviewDisplays::headingArtist(
        key, std::vector<const ReviewItem*>(rows.begin(), rows.end()));
    // While a bulk apply writes, covers are not aligned: the group is
    // looked at again once it is over.
    group.members.clear();
    if (!facts.bulkApplying) {
      for (const ReviewItem* row : rows) group.members.push_back(row->id);
    }
    for (std::size_t m : members) regrouped[m] = true;
  }
  std::erase_if(groups_, [this](const auto& entry) { return entry.second.seen != generation_; });

  std::vector<ReviewDisplayList::Row> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    ReviewItem* item = items[i];
    const Group* group = groupOf[i];
    static const std::optional<std::string> noArtist;
    const std::optional<std::string>& artist = group ? group->artist : noArtist;
    const bool consolidate = group && group->consolidateWouldChange;
    auto found = rows_.find(item->id);
    const bool fresh = found == rows_.end() || regrouped[i] || changed(*item) ||
                       found->second.context.journalOpen != facts.journalOpen ||
                       found->second.context.groupArtist != artist ||
                       found->second.context.consolidateWouldChange != consolidate;
    if (fresh) {
      // A row outside every group takes no album cover.
      if (!item->groupKey && !facts.bulkApplying && item->status != ReviewItem::Status::applied) {
        item->albumCover.reset();
      }
      ReviewDisplays::RowContext context{facts.journalOpen, artist, consolidate};
      auto display =
          std::make_shared<const ReviewDisplay>(ReviewDisplays::makeReviewDisplay(*item, context));
      found =
          rows_.insert_or_assign(item->id, Row{std::move(context), std::move(display), 0}).first;
      ++rebuilt_;
    }
    found->second.seen = generation_;
    out.push_back(found->second.display);
  }
  std::erase_if(rows_, [this](const auto& entry) { return entry.second.seen != generation_; });
  changed_.clear();
  allChanged_ = false;
  return ReviewDisplayList(std::move(out));
}

void ReviewDisplayCache::clear() {
  rows_.clear();
  groups_.clear();
  journalOpen_.reset();
  changed_.clear();
  allChanged_ = true;
  rebuilt_ = 0;
}

}  // namespace orv
