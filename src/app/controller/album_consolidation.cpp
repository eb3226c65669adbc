/*
 * Works out the album-wide tags that the ready rows of one group should share, and puts them into
 * those rows' proposals. planOf does the shared work: it collects the targets, describes each one
 * to CompilationDetection and gets back one decision and one disc total. plan hands that result
 * out for confirmation, while changesByKey and wouldChange compare it with the present proposals
 * and modify none of them. stage runs later with a confirmed plan, so it looks up and checks each
 * row again before changing it.
 */
#include "controller/album_consolidation.h"

#include <set>

#include "albums/album_headings.h"
#include "controller/consolidation_proposal.h"
#include "matching/album_choice.h"
#include "model/tag_diff.h"

namespace orv::AlbumConsolidation {

namespace {

bool isTarget(const ReviewItem& item, const std::string& key) {
  return item.status == ReviewItem::Status::ready && item.groupKey && *item.groupKey == key;
}

// A row without a pick counts as having chosen option 0. The result is null when the row has no
// options or the index is out of range; the negative test must come before the cast, which would
// turn -1 into a huge index.
const CandidateSelection::ScoredCandidate* chosenOption(const ReviewItem& item) {
  const auto index = item.pickedIndex.value_or(0);
  if (index < 0 || static_cast<std::size_t>(index) >= item.options.size()) return nullptr;
  return &item.options[static_cast<std::size_t>(index)];
}

// Whether the row's proposal, although it carries the group's album name,
// lands on another album of that name: its own heading facts tie it to
// another release group, or to other artists, than the facts the row was
// grouped by. A pick made after grouping can do that, and the numbers of
// that other album must not become the group's.
bool landsOnAnotherAlbum(const ReviewItem& item) {
  // Without the facts of the grouping there is nothing to compare with, so the row is taken to
  // belong here.
  if (!item.headingFacts) return false;
  const AlbumHeading::Facts& grouped = *item.headingFacts;
  const CandidateSelection::ScoredCandidate* option = chosenOption(item);
  std::optional<ReleaseGroupRef> landing;
  std::vector<std::string> credited;
  if (option) {
    landing =
        CandidateSelection::bestReleaseGroup(option->candidate.releaseGroups, item.proposed.album);
    credited = option->candidate.artists;
  }
  // The facts are derived anew from the proposal as it stands now. Without an option, credited and
  // landing stay empty and the tags alone decide.
  const auto now =
      AlbumHeading::facts(item.proposed.album, item.proposed.albumArtist,
                          item.proposed.artist ? item.proposed.artist : item.current.artist,
                          credited, item.proposed.compilation, landing);
  if (!now) return false;
  // Two different release group ids settle the matter. Equal ids, or an id on one side only, leave
  // it to the artist keys below.
  if (grouped.namedGroupID && now->namedGroupID && *grouped.namedGroupID != *now->namedGroupID) {
    return true;
  }
  if (grouped.isVarious || now->isVarious) return false;
  if (grouped.artistKeys.empty() || now->artistKeys.empty()) return false;
  // One shared artist key is enough to stay: {a, b} against {b, c} gives false, {a} against {c}
  // gives true.
  const std::set<std::string> before(grouped.artistKeys.begin(), grouped.artistKeys.end());
  for (const std::string& key : now->artistKeys) {
    if (before.count(key) != 0) return false;
  }
  return true;
}

TagSet albumConsistent(const ReviewItem& item) {
  return ConsolidationProposal::albumConsistent(item.proposed, item.groupTitle,
                                                item.automaticProposal, item.current,
                                                landsOnAnotherAlbum(item));
}

// The release group is looked up by the current album name, not the proposed one. When
// landsOnOwnAlbum says yes, chosenReleaseGroup stays unset, yet the artists are still reported.
// With no option, the file's current artist stands in for the credit.
CompilationDetection::Member member(ReviewItem& item, const LandsOnOwnAlbum& landsOnOwnAlbum) {
  CompilationDetection::Member m;
  m.currentAlbumArtist = item.current.albumArtist;
  if (const auto* option = chosenOption(item)) {
    const Candidate& candidate = option->candidate;
    if (!landsOnOwnAlbum || !landsOnOwnAlbum(item, candidate)) {
      m.chosenReleaseGroup =
          CandidateSelection::bestReleaseGroup(candidate.releaseGroups, item.current.album);
    }
    m.artistCredit = candidate.artistCredit;
    m.artists = candidate.artists;
  } else {
    m.artistCredit = item.current.artist;
    if (item.current.artist) m.artists = {*item.current.artist};
  }
  return m;
}

}  // namespace

namespace {

// The plan over the ready rows of `key` among `rows`; `consistent`, when
// given, receives each target's album-consistent tags in target order.
std::optional<Plan> planOf(const std::vector<ReviewItem*>& rows, const std::string& key,
                           const LandsOnOwnAlbum& landsOnOwnAlbum,
                           std::vector<TagSet>* consistent = nullptr) {
  std::vector<ReviewItem*> targets;
  for (ReviewItem* item : rows) {
    if (isTarget(*item, key)) targets.push_back(item);
  }
  // A single row has no other row to agree with, so there is no plan.
  if (targets.size() < 2) return std::nullopt;
  Plan result;
  std::vector<CompilationDetection::Member> members;
  std::vector<CompilationDetection::TagPair> pairs;
  for (ReviewItem* item : targets) {
    result.targets.push_back(item->id);
    members.push_back(member(*item, landsOnOwnAlbum));
    // The pair holds the album-consistent tags instead of the raw proposal, so the disc total is
    // worked out from the same tags that changeOf and stage build on.
    pairs.push_back({item->current, albumConsistent(*item)});
    if (consistent) consistent->push_back(pairs.back().proposed);
  }
  result.decision = CompilationDetection::decideForGroup(members);
  result.groupDiscTotal = CompilationDetection::groupDiscTotal(pairs);
  result.title = targets.front()->groupTitle;
  return result;
}

}  // namespace

std::optional<Plan> plan(const Items& items, const std::string& key,
                         const LandsOnOwnAlbum& landsOnOwnAlbum) {
  std::vector<ReviewItem*> rows;
  rows.reserve(items.size());
  for (const auto& item : items) rows.push_back(item.get());
  return planOf(rows, key, landsOnOwnAlbum);
}

namespace {

// Whether consolidating the group would change a proposal; none when the
// group has no plan.
std::optional<bool> changeOf(const std::vector<ReviewItem*>& rows, const std::string& key,
                             const LandsOnOwnAlbum& landsOnOwnAlbum) {
  std::vector<TagSet> consistent;
  const std::optional<Plan> p = planOf(rows, key, landsOnOwnAlbum, &consistent);
  if (!p) return std::nullopt;
  // Counts targets, not rows. It advances only for rows that pass isTarget, the same filter planOf
  // used, which keeps consistent[target] on the right row: for ready, skipped, ready the entries
  // used are 0 and 1. Changing one filter without the other would pair rows with foreign tags.
  std::size_t target = 0;
  for (const ReviewItem* row : rows) {
    const ReviewItem& item = *row;
    if (!isTarget(item, key)) continue;
    const TagSet staged = ConsolidationProposal::consolidated(
        consistent[target++], item.groupTitle, p->decision, p->groupDiscTotal,
        ConsolidationProposal::DiscTotalUse::skipSingleDisc);
    // The comparison is with the normalized proposal, so a difference that normalization removes
    // does not count as a change.
    if (!(staged == TagNormalization::normalized(item.proposed))) return true;
  }
  return false;
}

}  // namespace

bool wouldChange(const std::vector<ReviewItem*>& rows, const std::string& key,
                 const LandsOnOwnAlbum& landsOnOwnAlbum) {
  // A group without a plan answers false here, whereas changesByKey leaves its key out of the map.
  return changeOf(rows, key, landsOnOwnAlbum).value_or(false);
}

std::map<std::string, bool> changesByKey(const Items& items,
                                         const LandsOnOwnAlbum& landsOnOwnAlbum) {
  // Each group is looked at over its own rows only.
  std::map<std::string, std::vector<ReviewItem*>> groups;
  for (const auto& item : items) {
    if (item->groupKey) groups[*item->groupKey].push_back(item.get());
  }
  std::map<std::string, bool> answer;
  for (const auto& [key, rows] : groups) {
    if (const auto changes = changeOf(rows, key, landsOnOwnAlbum)) answer[key] = *changes;
  }
  return answer;
}

std::size_t stage(const Items& items, const std::string& key, const Plan& plan,
                  const std::function<void(ReviewItem&)>& settle) {
  std::size_t staged = 0;
  // The plan holds ids, not pointers, because the list may have changed since it was made. An id
  // that is no longer found is passed over without being counted.
  for (int id : plan.targets) {
    for (const auto& row : items) {
      ReviewItem& item = *row;
      if (item.id != id) continue;
      if (!isTarget(item, key)) break;
      // The decision and disc total come from the confirmed plan, but the row's own tags are taken
      // from its present proposal, so an edit made in between still enters the result.
      item.proposed = ConsolidationProposal::consolidated(
          albumConsistent(item), item.groupTitle, plan.decision, plan.groupDiscTotal,
          ConsolidationProposal::DiscTotalUse::always);
      // This must follow the new proposal, since the difference is computed from it. A given
      // settle takes over that duty.
      if (settle) {
        settle(item);
      } else {
        item.diff = TagDiff::between(item.current, item.proposed);
      }
      // The flag has effects elsewhere: AlbumRegrouping then keeps the row's owner, and the row
      // gets a vote on the album cover.
      item.consolidated = true;
      item.albumArtistFixStaged = false;
      ++staged;
      break;
    }
  }
  return staged;
}

}  // namespace orv::AlbumConsolidation
