/*
 * Makes the rows of one album show the same front cover. alignGroup drops the covers given
 * earlier, sorts the rows into albums by albumKey, lets ArtworkMerge choose a cover per album and
 * hands it to the rows that may take one. Changes are found by comparing picture hashes before and
 * after. AlbumCoverCopies is passed in by the caller, so its shrunk copies can outlast a single
 * alignment.
 */
#include "controller/album_cover_alignment.h"

#include <map>
#include <optional>

#include "artwork/album_cover_plan.h"
#include "artwork/online_cover_size.h"
#include "support/text.h"

namespace orv {

Artwork AlbumCoverCopies::copyOf(const Artwork& cover) {
  const std::string& key = cover.sha256Hex;
  if (auto found = copies_.find(key); found != copies_.end()) return found->second;
  if (kept_.count(key) != 0) return cover;
  // An empty result puts the hash into kept_, so later calls return the cover without trying to
  // shrink it again.
  if (auto small = OnlineCoverSize::shrunk(cover.data)) {
    Artwork copy(Bytes(std::move(small->data)), Artwork::PictureType::frontCover);
    copies_.emplace(key, copy);
    return copy;
  }
  kept_.insert(key);
  return cover;
}

void AlbumCoverCopies::clear() {
  copies_.clear();
  kept_.clear();
}

namespace AlbumCoverAlignment {

using Status = ReviewItem::Status;

namespace {

const text::FoldOptions kFold{.caseInsensitive = true, .diacriticInsensitive = true};

bool joins(const ReviewItem& item) {
  if (!item.groupKey) return false;
  if (item.status == Status::ready) {
    if (!item.isBacked()) return false;
  } else if (item.status != Status::applied) {
    return false;
  }
  if (item.artworkFetchInFlight || item.pickWaitsForConnection) return false;
  // albumKey dereferences the proposed album without a check and relies on this line having ruled
  // out a missing one.
  return !text::trim(item.proposed.album.value_or(std::string())).empty();
}

std::optional<std::string> shaOf(const std::optional<Artwork>& picture) {
  if (!picture) return std::nullopt;
  return picture->sha256Hex;
}

}  // namespace

std::string albumKey(const ReviewItem& item) {
  if (!joins(item)) return {};
  const TagSet& tags = item.proposed;
  std::string artist;
  const std::string albumArtist = text::trim(tags.albumArtist.value_or(std::string()));
  // An album artist of blanks alone counts as missing, so the track artist takes its place in the
  // key.
  if (!albumArtist.empty()) {
    artist = albumArtist;
  } else {
    artist = tags.artist.value_or(std::string());
  }
  std::string key = *item.groupKey;
  key += '\x01';
  key += text::fold(text::trim(*tags.album), kFold);
  key += '\x01';
  key += text::fold(artist, kFold);
  return key;
}

bool alignGroup(const std::vector<ReviewItem*>& rows, AlbumCoverCopies& copies,
                std::vector<int>* changed) {
  std::vector<std::optional<std::string>> before;
  before.reserve(rows.size());
  // Albums in order of their first row; each lists its rows in list order.
  std::map<std::string, std::vector<ReviewItem*>> albums;
  for (ReviewItem* row : rows) {
    before.push_back(shaOf(row->albumCover));
    // Starting from nothing makes a cover go away when its row has left the album or the album has
    // shrunk to one row. An applied row is left as it was written.
    if (row->status != Status::applied) row->albumCover.reset();
    std::string key = albumKey(*row);
    if (!key.empty()) albums[std::move(key)].push_back(row);
  }
  for (const auto& [key, members] : albums) {
    if (members.size() < 2) continue;
    std::vector<ArtworkMerge::AlbumCoverSong> songs;
    songs.reserve(members.size());
    for (const ReviewItem* row : members) {
      const bool ready = row->status == Status::ready;
      // Applied rows vote but never take. A ready row votes if its verdict is confident, if it has
      // a pick that was not preselected, or if it is consolidated; it may take only without a
      // chosen cover.
      songs.push_back({.shown = row->shownWithoutAlbumCover(),
                       .fetched = ready ? row->artwork : std::nullopt,
                       .votes = !ready || row->verdict.isConfident ||
                                (row->pickedIndex && !row->pickIsPreselected) || row->consolidated,
                       .mayTake = ready && !row->chosenCover});
    }
    const auto plan = ArtworkMerge::albumCoverPlan(
        songs, [&copies](const Artwork& cover) { return copies.copyOf(cover); });
    if (!plan) continue;
    // Takers are indexes into songs, which was filled in the order of members, so the same index
    // finds the row.
    for (std::size_t taker : plan->takers) members[taker]->albumCover = plan->cover;
  }
  bool any = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A row whose cover was reset and then given back with the same hash is not a change. Without
    // a changed list the first difference settles the answer.
    if (before[i] == shaOf(rows[i]->albumCover)) continue;
    any = true;
    if (!changed) break;
    changed->push_back(rows[i]->id);
  }
  return any;
}

bool alignAlbumCovers(const std::vector<ReviewItem*>& items, bool bulkApplying,
                      AlbumCoverCopies& copies, std::vector<int>* changed) {
  if (bulkApplying) return false;
  return alignGroup(items, copies, changed);
}

}  // namespace AlbumCoverAlignment
}  // namespace orv
