/*
 * Builds the rows of the review list from the controller's items. The full build first aligns the
 * album covers, then finds the heading artist and the consolidation answer of each album group,
 * and last makes one row per item with what it takes from its group. Alignment has to come first,
 * because the rows read their covers from the items afterwards. The heading of a group and the
 * making of a row can also be asked for singly, so a caller that keeps rows can redo just those.
 */
#include "controller/review_displays.h"

#include <unordered_map>

#include "albums/album_headings.h"
#include "artwork/artwork_merge.h"
#include "controller/review_changes.h"
#include "controller/review_row_facts.h"
#include "controller/review_row_labels.h"
#include "model/tag_set.h"

namespace orv::ReviewDisplays {

using Status = ReviewItem::Status;
namespace Facts = ReviewRowFacts;
namespace Labels = ReviewRowLabels;

namespace {

// The two fields fall back separately, so a pair may join a proposed album artist with the file's
// own artist.
AlbumHeading::HeadingRow headingRow(const ReviewItem& item) {
  // Only an absent proposal falls back to the file's value; a blank one is used.
  return {item.proposed.albumArtist ? item.proposed.albumArtist : item.current.albumArtist,
          item.proposed.artist ? item.proposed.artist : item.current.artist};
}

// Only the first separator splits the key, so a later one stays part of the owner. A key that ends
// in its separator gives an empty owner, while a key without one gives none.
std::optional<std::string> ownerOf(const std::string& groupKey) {
  const auto at = groupKey.find(AlbumHeading::kKeySeparator);
  if (at == std::string::npos) return std::nullopt;
  return groupKey.substr(at + 1);
}

// The status is tested before the state, so an applied row asks for no review whatever state it is
// shown with.
bool needsReview(Status status, ReviewMatchState state) {
  if (status == Status::applied) return false;
  return state == ReviewMatchState::pickMatch || state == ReviewMatchState::checkFix ||
         state == ReviewMatchState::yourPick || state == ReviewMatchState::shazamHint;
}

}  // namespace

// An empty list of rows is not a special case: the question is then put with the key's owner
// alone.
std::optional<std::string> headingArtist(const std::string& groupKey,
                                         const std::vector<const ReviewItem*>& rows) {
  std::vector<AlbumHeading::HeadingRow> pairs;
  pairs.reserve(rows.size());
  for (const ReviewItem* row : rows) pairs.push_back(headingRow(*row));
  return AlbumHeading::headingArtist(ownerOf(groupKey), pairs);
}

// Items without a group key take no part. A group whose artist cannot be named gets no entry, so a
// caller has to read a missing key as no artist. Within a group the rows keep their list order.
std::map<std::string, std::string> headingArtistsByKey(const std::vector<ReviewItem*>& items) {
  std::map<std::string, std::vector<const ReviewItem*>> byKey;
  for (const ReviewItem* item : items) {
    if (item->groupKey) byKey[*item->groupKey].push_back(item);
  }
  std::map<std::string, std::string> out;
  for (const auto& [key, rows] : byKey) {
    if (auto artist = headingArtist(key, rows)) out.emplace(key, std::move(*artist));
  }
  return out;
}

// The two sides are settled one after the other: first the cover to be written, then the file's
// picture that it pushes out. Either may stay empty, for example the first one when the file keeps
// the cover it has.
ThumbnailCovers thumbnailCovers(const ReviewItem& item) {
  const std::vector<Artwork>& file = item.current.artworks;
  const bool fileShows = Facts::showsPicture(file);
  ThumbnailCovers covers;
  const auto replacing = item.replacingCover();
  if (item.chosenCover) {
    covers.shown = item.chosenCover;
  } else if (fileShows) {
    // Empty when nothing replaces the file's picture. A found cover that is not going to be
    // written is therefore not shown as if it were.
    covers.shown = replacing;
  } else if (replacing) {
    covers.shown = replacing;
  } else if (item.isBacked()) {
    // The file has no usable cover here, so the found cover would be an addition and does not
    // count as replacing.
    covers.shown = item.artwork;
  }

  const bool drops = item.dropsStrayCovers();
  // When strays are dropped, the replacing cover is the file's own picture that stays. The picture
  // that leaves is the first stray, so this case has to be tested before the general one.
  if (drops) {
    const auto strays = item.strayCheck().strays;
    if (!strays.empty()) covers.file = strays.front();
  } else if (replacing) {
    covers.file = ArtworkMerge::removedPicture(*replacing, file);
  }
  // Reached with nothing set when no picture is removed, and also for a chosen cover, which has no
  // replacing cover and drops no strays. The first usable picture of the file then stands for the
  // old side.
  if (!covers.file) {
    for (const Artwork& picture : file) {
      if (picture.isUsableCover()) {
        covers.file = picture;
        break;
      }
    }
  }
  return covers;
}

// Values that several fields share are worked out before the row is filled. The title, artist and
// change list are moved into the row, so whatever is derived from them has to be taken beforehand.
ReviewDisplay makeReviewDisplay(ReviewItem& item, const RowContext& context) {
  const TagSet& was = item.current;
  const TagSet& will = item.proposed;
  const Status status = item.status;
  const bool ready = status == Status::ready;
  const bool fileShows = Facts::showsPicture(was.artworks);
  const ReviewMatchState state = Facts::reviewState(item);
  const bool shortClip = state == ReviewMatchState::possiblyNonMusic;
  const bool alreadyTagged = Facts::isAlreadyFullyTagged(item);
  const bool hasCover = Facts::hasCover(item);
  const bool qualifies = item.qualifiesForApplyAll();

  // A blank proposal counts as absent: a proposed title of two spaces with the file title "Song"
  // gives "Song", and two blank titles give the file's stem.
  std::string title = Facts::firstNonEmpty({will.title, was.title}).value_or(Facts::fileStem(item));
  std::string artist =
      Facts::firstNonEmpty({will.artist, was.artist}).value_or(std::string(Facts::unknownArtist));
  // This compares the text to be shown, so an artist tag that equals the placeholder counts as
  // unknown too.
  const bool unknownArtist = artist == Facts::unknownArtist;
  std::string monogram = ReviewDisplay::monogramFor(artist, title);
  const ThumbnailCovers covers = thumbnailCovers(item);
  const Labels::Confidence confidence = Labels::confidenceDisplay(item);
  std::vector<ReviewFieldChange> changes = ReviewChanges::reviewChanges(item);
  // Taken before the list is moved away; the cover note below still needs it.
  const bool changesEmpty = changes.empty();
  // True only where there is another cover, or a stray, for the own cover to be kept against.
  // `replacingCover` cannot answer this, since it returns nothing once `keepsOwnCover` is set,
  // whereas `foundCoverReplaces` does not look at that flag.
  const bool keepsOwn = ready && item.keepsOwnCover &&
                        (item.foundCoverReplaces() || item.albumCover ||
                         (item.isBacked() && item.strayCheck().own.has_value()));

  // The initialisers have to stay in the order in which the fields are declared. `pickedIndex`
  // reads 0 both for the first option and for no pick at all; `isUserPick` and `isPreselectedPick`
  // tell the two apart.
  ReviewDisplay d{
      .id = item.id,
      .title = std::move(title),
      .artist = std::move(artist),
      .album = Facts::firstNonEmpty({will.album, was.album}),
      .year = std::nullopt,
      .state = state,
      .monogram = std::move(monogram),
      .artworkPNG = covers.shown ? std::optional<Bytes>(covers.shown->data) : std::nullopt,
      .currentArtworkPNG = covers.file ? std::optional<Bytes>(covers.file->data) : std::nullopt,
      .artworkKey = covers.shown ? std::optional(covers.shown->sha256Hex) : std::nullopt,
      .currentArtworkKey = covers.file ? std::optional(covers.file->sha256Hex) : std::nullopt,
      .needsReview = needsReview(status, state),
      .changes = std::move(changes),
      .emptyDiffNote = ReviewChanges::reviewEmptyDiffNote(item, state),
      .candidates = Labels::matchMenu(item, state),
      .pickedIndex = item.pickedIndex.value_or(0),
      .confidencePercent = confidence.percent,
      .confidenceTooltip =
          shortClip ? std::optional(std::string(Labels::shortClipTooltip)) : confidence.tooltip,
      .canApply = item.canApplySingle() && context.journalOpen && !item.artworkFetchInFlight,
      .artworkFetchInFlight = item.artworkFetchInFlight,
      .isApplied = status == Status::applied,
      .isSkipped = status == Status::skipped,
      .isDismissed = status == Status::skipped &&
                     (item.preSkipStatus == Status::failed || item.preSkipStatus == Status::error),
      .statusLine = Labels::reviewStatusLine(item, state),
      .sourceBadge = shortClip ? std::nullopt : Labels::reviewSourceBadge(item),
      .albumOverrideTitle = Labels::albumOverrideButtonTitle(item),
      .compilationToggleTitle = Labels::compilationButtonTitle(item),
      .groupKey = item.groupKey,
      .groupTitle = item.groupTitle,
      .groupArtist = item.groupKey ? context.groupArtist : std::nullopt,
      .qualifiesForApplyAll = qualifies,
      .eligibleForGlobalApplyAll = Facts::eligibleForGlobalApplyAll(item),
      .isAlreadyTagged = alreadyTagged,
      .alreadyTaggedNoCover = alreadyTagged && !hasCover,
      .coversNotLookedFor = item.artworkSearchUnasked,
      .isUserPick = item.pickedIndex && !item.pickIsPreselected,
      .isPreselectedPick = item.pickedIndex && item.pickIsPreselected,
      .autoMatchConfident = item.verdict.isConfident,
      .isUserEdit = item.hasEdits(),
      .isChosenCover = item.chosenCover.has_value(),
      .offersKeepCover = ready && item.replacesCover() && fileShows,
      .keepsOwnCover = keepsOwn,
      .pickWaitsForConnection = item.pickWaitsForConnection,
      .hasAppleMusicLink = item.shazamHint && item.shazamHint->appleMusicURL,
      .failedTagsRead = status == Status::failed && item.failedTagsRead,
      .replacesCover = item.replacesCover() || (item.choosesCover() && fileShows),
      .consolidateWouldChange = item.groupKey && context.consolidateWouldChange,
  };
  // An item may still hold a write error after it has left `ready`; such an error is not shown.
  if (ready) {
    const auto search = Facts::coverSearchFacts(item);
    d.coverNote = ReviewMatchState::changesCoverNote(
        {.confirmed = item.isBacked(),
         .diffIsEmpty = changesEmpty,
         .addsArtwork = item.showsArtworkChange(),
         .hasCover = hasCover,
         .coverSearchPending = ReviewMatchState::coverSearchPending(search),
         .coverSearchEnded = item.artworkSearchEnded,
         .coverSearchCutOff = item.artworkSearchCutOff,
         .coverSearchUnasked = item.artworkSearchUnasked});
    d.writeError = item.writeError;
  }
  // The preview takes the first option, even when another one is picked.
  if (unknownArtist && !shortClip && !item.options.empty()) {
    d.previewArtist =
        TagNormalization::trimmedNonEmpty(item.options.front().candidate.artistCredit);
  }
  // The flag is set only when both the hint and its link exist, so the hint can be dereferenced
  // here.
  if (d.hasAppleMusicLink) d.storeLink = item.shazamHint->appleMusicURL;
  return d;
}

std::vector<ReviewDisplay> makeReviewDisplays(const std::vector<ReviewItem*>& items,
                                              const ReviewListFacts& facts,
                                              AlbumCoverCopies& copies) {
  AlbumCoverAlignment::alignAlbumCovers(items, facts.bulkApplying, copies);
  const auto artists = headingArtistsByKey(items);
  // A copy, because the callback, when set, replaces the given answers as a whole and does not add
  // to them.
  std::map<std::string, bool> consolidation = facts.consolidationChanges;
  if (facts.consolidationWouldChange) {
    consolidation.clear();
    std::map<std::string, std::vector<ReviewItem*>> groups;
    for (ReviewItem* item : items) {
      if (item->groupKey) groups[*item->groupKey].push_back(item);
    }
    for (const auto& [key, rows] : groups) {
      consolidation[key] = facts.consolidationWouldChange(key, rows);
    }
  }
  std::vector<ReviewDisplay> out;
  out.reserve(items.size());
  for (ReviewItem* item : items) {
    // A fresh context for each item keeps one group's artist or answer from reaching the next row.
    // A key missing from either map leaves the default, no artist or false.
    RowContext context;
    context.journalOpen = facts.journalOpen;
    if (item->groupKey) {
      if (auto a = artists.find(*item->groupKey); a != artists.end())
        context.groupArtist = a->second;
      if (auto c = consolidation.find(*item->groupKey); c != consolidation.end()) {
        context.consolidateWouldChange = c->second;
      }
    }
    out.push_back(makeReviewDisplay(*item, context));
  }
  return out;
}

}  // namespace orv::ReviewDisplays
