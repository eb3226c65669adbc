/*
 * Sorts ready rows into groups by fixGroupKey, has each group classified as a whole and, when the
 * verdict is a rename, puts the named artist into the proposals of the rows that carry a
 * various-artists name. nameFor gives the same judgement for one row and changes nothing, while
 * stage alters the rows. No state is kept here: staged rows are marked by two flags of their own,
 * which waitingCount reads back.
 */
#include "controller/misfiled_album_artists.h"

#include <map>

#include "albums/album_artist_normalization.h"
#include "albums/compilation_detection.h"
#include "model/tag_diff.h"

namespace orv::MisfiledAlbumArtists {

namespace {

bool isReady(const ReviewItem& item) {
  return item.status == ReviewItem::Status::ready;
}

// The row's match: the picked option, else the first; absent for an index
// out of range.
const CandidateSelection::ScoredCandidate* pickedOption(const ReviewItem& item) {
  // No pick counts as index 0, so a row without options still ends in null, as does index 3 among
  // 3 options.
  const auto index = item.pickedIndex.value_or(0);
  if (index < 0 || static_cast<std::size_t>(index) >= item.options.size()) return nullptr;
  return &item.options[static_cast<std::size_t>(index)];
}

AlbumArtistNormalization::Track track(const ReviewItem& item) {
  // Sets what the file holds now beside the album it is proposed to land in; the artist credit is
  // left unset when there is no option.
  AlbumArtistNormalization::Track t;
  t.artist = item.current.artist;
  t.albumArtist = item.current.albumArtist;
  if (const auto* option = pickedOption(item))
    t.candidateArtistCredit = option->candidate.artistCredit;
  t.albumName = item.current.album;
  t.landingAlbum = item.proposed.album;
  return t;
}

}  // namespace

std::string fixGroupKey(const ReviewItem& item) {
  if (item.headingFacts) return item.headingFacts->nameKey;
  // Row 7 gets the byte 1 followed by "row-7". The hex escape ends at "r"; a text starting with a
  // digit or a letter from a to f would be read into it.
  return "\x01row-" + std::to_string(item.id);
}

std::optional<std::string> nameIn(const std::vector<const ReviewItem*>& rows) {
  std::vector<AlbumArtistNormalization::Track> tracks;
  tracks.reserve(rows.size());
  for (const ReviewItem* row : rows) tracks.push_back(track(*row));
  const auto verdict = AlbumArtistNormalization::classify(tracks);
  if (verdict.kind != AlbumArtistNormalization::Verdict::Case::rename) return std::nullopt;
  return verdict.name;
}

std::optional<std::string> nameFor(const std::vector<std::shared_ptr<ReviewItem>>& items,
                                   const ReviewItem& item) {
  const std::string key = fixGroupKey(item);
  std::vector<const ReviewItem*> rows;
  for (const auto& other : items) {
    // When other rows of the group are ready but the item is not, the item itself has no say in
    // the verdict.
    if (isReady(*other) && fixGroupKey(*other) == key) rows.push_back(other.get());
  }
  if (rows.empty()) rows.push_back(&item);
  return nameIn(rows);
}

std::size_t stage(const std::vector<std::shared_ptr<ReviewItem>>& items,
                  const std::function<void(ReviewItem&)>& settle) {
  std::map<std::string, std::vector<ReviewItem*>> groups;
  for (const auto& item : items) {
    if (isReady(*item)) groups[fixGroupKey(*item)].push_back(item.get());
  }
  std::size_t staged = 0;
  for (auto& [key, rows] : groups) {
    const std::optional<std::string> name =
        nameIn(std::vector<const ReviewItem*>(rows.begin(), rows.end()));
    if (!name) continue;
    for (ReviewItem* row : rows) {
      // The whole group decides the name, but only rows with a various-artists name are changed:
      // of 10 ready rows with 8 such names, at most 8 are staged.
      if (!row->current.albumArtist ||
          !CompilationDetection::isVariousArtistsName(row->current.albumArtist)) {
        continue;
      }
      // Absent when the proposal already names the artist without the flag.
      const std::optional<TagSet> fixed =
          AlbumArtistNormalization::stagedProposal(row->proposed, *name);
      if (!fixed) continue;
      const TagDiff diff = TagDiff::between(row->current, *fixed);
      // A proposal equal to the file's present tags would leave nothing to apply, so the row is
      // neither flagged nor counted.
      if (diff.isEmpty()) continue;
      row->proposed = *fixed;
      row->diff = diff;
      row->consolidated = true;
      row->albumArtistFixStaged = true;
      // Typed values still win over the staged artist.
      if (settle) settle(*row);
      ++staged;
    }
  }
  return staged;
}

std::size_t waitingCount(const std::vector<std::shared_ptr<ReviewItem>>& items) {
  std::size_t count = 0;
  for (const auto& item : items) {
    if (isReady(*item) && item->consolidated && item->albumArtistFixStaged) ++count;
  }
  return count;
}

std::string flaggedLine(std::size_t count) {
  return "Flagged " + std::to_string(count) + " misfiled album-artist " +
         (count == 1 ? "track" : "tracks") + " (Various Artists / VA) - review, then Apply.";
}

}  // namespace orv::MisfiledAlbumArtists
