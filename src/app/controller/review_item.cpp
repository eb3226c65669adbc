/*
 * Works out from an item's fields which cover an apply would write, which pictures stay and
 * whether the row may be applied at all. A chosen cover outranks everything, then comes the wish
 * to keep the own cover, then the album cover, the found cover and last the removal of strays.
 * Several methods spell out this order for themselves, so a change to it has to be made in each of
 * them. Two picture comparisons are kept in memos that const methods fill, so even reading an item
 * from two threads at once is a data race.
 */
#include "controller/review_item.h"

#include "artwork/artwork_merge.h"

namespace orv {

namespace {

std::optional<Artwork> firstOf(const std::vector<Artwork>& pictures) {
  if (pictures.empty()) return std::nullopt;
  return pictures.front();
}

std::vector<Artwork> withoutFirst(std::vector<Artwork> pictures) {
  if (!pictures.empty()) pictures.erase(pictures.begin());
  return pictures;
}

// Three pictures of which one repeats another leave two, and 2 < 3 reports the duplicate.
bool holdsDuplicates(const std::vector<Artwork>& pictures) {
  return ArtworkMerge::withoutDuplicates(pictures).size() < pictures.size();
}

}  // namespace

ReviewItem::ReviewItem(std::string url, int id) : id(id), url(std::move(url)) {}

bool ReviewItem::isBacked() const {
  return verdict.isConfident || pickedIndex.has_value() || consolidated;
}

// The key is compared at each use, so the cover or the tags can be set without clearing the memos.
// A changed order of pictures also makes a new key.
ReviewItem::MemoKey ReviewItem::memoKey() const {
  MemoKey key;
  if (artwork) key.cover = artwork->sha256Hex;
  key.files.reserve(current.artworks.size());
  for (const Artwork& picture : current.artworks) key.files.push_back(picture.sha256Hex);
  return key;
}

// Choosing the one cover the file already shows changes nothing. If the file shows two covers, the
// choice counts even when it equals one of them.
bool ReviewItem::choosesCover() const {
  if (!chosenCover) return false;
  const std::vector<Artwork> shown = ArtworkMerge::shownCovers(current.artworks);
  return !(shown.size() == 1 && shown.front().sha256Hex == chosenCover->sha256Hex);
}

bool ReviewItem::foundCoverReplaces() const {
  // These conditions are tested before the memo because its key covers only the pictures: a pick
  // or a chosen cover can change while the key stays equal.
  if (chosenCover || !isBacked()) return false;
  MemoKey key = memoKey();
  if (coverReplacesMemo && coverReplacesMemo->key == key) return coverReplacesMemo->result;
  const bool result = ArtworkMerge::replacesCover(artwork, current.artworks);
  coverReplacesMemo = CoverReplacesMemo{std::move(key), result};
  return result;
}

bool ReviewItem::alignsAlbumCover() const {
  return !chosenCover && !keepsOwnCover && isBacked() && albumCover.has_value();
}

// The last step returns the file's own cover when it stands beside a stray. That is how removing a
// stray comes to count as a replacement in `replacesCover`.
std::optional<Artwork> ReviewItem::replacingCover() const {
  if (alignsAlbumCover()) return albumCover;
  if (keepsOwnCover || chosenCover || !isBacked()) return std::nullopt;
  if (foundCoverReplaces()) return artwork;
  return strayCheck().own;
}

// Tests neither the backing nor the cover flags, so callers check those before they act on the
// result.
ReviewItem::StrayCheck ReviewItem::strayCheck() const {
  MemoKey key = memoKey();
  if (strayMemo && strayMemo->key == key) return {strayMemo->strays, strayMemo->own};
  StrayCheck check{ArtworkMerge::strayCovers(artwork, current.artworks),
                   ArtworkMerge::ownCoverBesideStray(artwork, current.artworks)};
  strayMemo = StrayMemo{std::move(key), check.strays, check.own};
  return check;
}

bool ReviewItem::dropsStrayCovers() const {
  if (alignsAlbumCover() || keepsOwnCover || chosenCover || !isBacked() || foundCoverReplaces()) {
    return false;
  }
  return strayCheck().own.has_value();
}

// Never reads `albumCover`. An applied row answers with what was written, even if that is none.
std::optional<Artwork> ReviewItem::shownWithoutAlbumCover() const {
  if (status == Status::applied) return writtenCover;
  if (chosenCover) return chosenCover;
  const std::optional<Artwork> fileCover = firstOf(ArtworkMerge::shownCovers(current.artworks));
  if (keepsOwnCover || !isBacked() || !artwork) return fileCover;
  if (foundCoverReplaces()) return artwork;
  if (ArtworkMerge::frontCoverChanges(artwork, current.artworks)) return artwork;
  if (std::optional<Artwork> own = strayCheck().own) return own;
  return fileCover;
}

// Each case is decided by comparing with the file's pictures, but the change is made to the
// proposal's pictures. Duplicates are dropped at the end in every case, also for a row that is not
// backed.
TagSet ReviewItem::tagSetToWrite() const {
  TagSet out = proposed;
  const std::vector<Artwork>& file = current.artworks;
  const std::vector<Artwork>& pictures = proposed.artworks;
  const std::optional<Artwork> candidate = keepsOwnCover ? std::nullopt : artwork;
  std::vector<Artwork> written;
  if (chosenCover) {
    written = ArtworkMerge::replacing(*chosenCover, pictures);
  } else if (!isBacked()) {
    written = pictures;
  } else if (alignsAlbumCover()) {
    written = ArtworkMerge::replacing(*albumCover, pictures);
  } else if (candidate && ArtworkMerge::replacesCover(candidate, file)) {
    written = ArtworkMerge::replacing(*candidate, pictures);
  } else if (std::vector<Artwork> strays = ArtworkMerge::strayCovers(candidate, file);
             !strays.empty()) {
    written = ArtworkMerge::withoutStrays(pictures, strays);
  } else if (ArtworkMerge::frontCoverChanges(candidate, file)) {
    written = ArtworkMerge::applying(candidate, pictures);
  } else {
    written = pictures;
  }
  out.artworks = ArtworkMerge::withoutDuplicates(written);
  return out;
}

// Does not ask whether the row is backed; a caller for whom that matters has to test it as well.
bool ReviewItem::addsArtwork() const {
  if (chosenCover || keepsOwnCover || alignsAlbumCover()) return false;
  return ArtworkMerge::frontCoverChanges(artwork, current.artworks);
}

// Relies on the new cover standing first after a replacement, so that taking off the first picture
// leaves the kept ones.
std::vector<Artwork> ReviewItem::picturesKept() const {
  const std::vector<Artwork>& file = current.artworks;
  if (chosenCover) return withoutFirst(ArtworkMerge::replacing(*chosenCover, file));
  if (dropsStrayCovers()) return ArtworkMerge::withoutStrays(file, strayCheck().strays);
  if (std::optional<Artwork> cover = replacingCover()) {
    return withoutFirst(ArtworkMerge::replacing(*cover, file));
  }
  return file;
}

bool ReviewItem::showsArtworkChange() const {
  if (addsArtwork() && isBacked()) return true;
  if (replacesCover()) return true;
  if (holdsDuplicates(picturesKept())) return true;
  return choosesCover();
}

bool ReviewItem::canApplySingle() const {
  if (status != Status::ready) return false;
  // Duplicate pictures alone are reason enough to write, even without any match.
  if (diff.isEmpty() && holdsDuplicates(picturesKept())) return true;
  if (choosesCover()) return true;
  // A pick, a consolidation or an edit stands in for a confident verdict; any other row needs one
  // below.
  if (pickedIndex || consolidated || edits) {
    if (!diff.isEmpty()) return true;
    if (isBacked()) return addsArtwork() || replacesCover();
    return replacesCover();
  }
  if (!verdict.isConfident) return false;
  if (!diff.isEmpty()) return true;
  return addsArtwork() || replacesCover();
}

// Both limits are included: a score of 0.9 with a margin of 0.2 passes, a score of 0.89 does not.
// Picks and edits are not looked at here.
bool ReviewItem::qualifiesForApplyAll() const {
  if (status != Status::ready || !verdict.isConfident) return false;
  // A score or margin that is not a number fails both comparisons.
  if (!(verdict.adjustedScore >= 0.9) || !(verdict.margin >= 0.2)) return false;
  return !diff.isEmpty() || addsArtwork() || replacesCover() || holdsDuplicates(picturesKept()) ||
         choosesCover();
}

}  // namespace orv
