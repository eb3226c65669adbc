#include "controller/review_display_cache.h"

namespace orv {

namespace {

bool sameContext(const ReviewDisplays::RowContext& a, const ReviewDisplays::RowContext& b) {
  return a.journalOpen == b.journalOpen && a.groupArtist == b.groupArtist &&
         a.consolidateWouldChange == b.consolidateWouldChange;
}

}  // namespace

std::vector<ReviewDisplay> ReviewDisplayCache::build(const std::vector<ReviewItem*>& items,
                                                     const ReviewListFacts& facts,
                                                     AlbumCoverCopies& copies) {
  ++generation_;
  rebuilt_ = 0;
  const bool journalChanged = journalOpen_ != facts.journalOpen;
  journalOpen_ = facts.journalOpen;

  // The rows of each album group, in list order.
  std::unordered_map<std::string, std::vector<ReviewItem*>> byGroup;
  for (ReviewItem* item : items) {
    if (item->groupKey) byGroup[*item->groupKey].push_back(item);
  }

  const bool all = allChanged_ || journalChanged;
  auto changed = [&](const ReviewItem& item) { return all || changed_.count(item.id) != 0; };

  // Groups whose rows changed are aligned again and all their rows rebuilt:
  // one row's change may move another row's album cover.
  std::unordered_set<int> regrouped;
  for (auto& [key, members] : byGroup) {
    std::vector<int> signature;
    signature.reserve(members.size());
    bool touched = false;
    for (const ReviewItem* item : members) {
      signature.push_back(item->id);
      touched = touched || changed(*item);
    }
    Group& group = groups_[key];
    group.seen = generation_;
    if (!touched && group.members == signature) continue;
    if (!facts.bulkApplying) AlbumCoverAlignment::alignGroup(members, copies);
    std::vector<const ReviewItem*> rows(members.begin(), members.end());
    group.artist = ReviewDisplays::headingArtist(key, rows);
    // While a bulk apply writes, covers are not aligned: the group is
    // looked at again once it is over.
    group.members = facts.bulkApplying ? decltype(signature){} : std::move(signature);
    for (const ReviewItem* item : members) regrouped.insert(item->id);
  }
  std::erase_if(groups_, [this](const auto& entry) { return entry.second.seen != generation_; });

  std::vector<ReviewDisplay> out;
  out.reserve(items.size());
  for (ReviewItem* item : items) {
    ReviewDisplays::RowContext context;
    context.journalOpen = facts.journalOpen;
    if (item->groupKey) {
      context.groupArtist = groups_[*item->groupKey].artist;
      if (auto c = facts.consolidationChanges.find(*item->groupKey);
          c != facts.consolidationChanges.end()) {
        context.consolidateWouldChange = c->second;
      }
    }
    auto found = rows_.find(item->id);
    const bool fresh = found == rows_.end() || changed(*item) || regrouped.count(item->id) != 0 ||
                       !sameContext(found->second.context, context);
    if (fresh) {
      // A row outside every group takes no album cover.
      if (!item->groupKey && !facts.bulkApplying && item->status != ReviewItem::Status::applied) {
        item->albumCover.reset();
      }
      Row row{context, ReviewDisplays::makeReviewDisplay(*item, context), generation_};
      found = rows_.insert_or_assign(item->id, std::move(row)).first;
      ++rebuilt_;
    }
    found->second.seen = generation_;
    out.push_back(found->second.display);
  }
  std::erase_if(rows_, [this](const auto& entry) { return entry.second.seen != generation_; });
  changed_.clear();
  allChanged_ = false;
  return out;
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
