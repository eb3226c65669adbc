/*
 * Answers what the review list asks about a single item: its name, whether it has a cover, whether
 * it is already tagged, whether it looks like something other than music, and its state. The
 * answers build on each other: the state needs the already-tagged test, which joins the match
 * evidence, the pending picture changes and the progress of the cover search. The final rules are
 * left to `ReviewMatchState`, which gets only plain facts from here. Items are taken as const,
 * though some questions fill their picture memos.
 */
#include "controller/review_row_facts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "artwork/artwork_merge.h"
#include "recognition/artist_comparisons.h"
#include "recognition/title_comparisons.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"
#include "textkeys/version_kinds.h"

namespace orv::ReviewRowFacts {

using Status = ReviewItem::Status;

// Blanks are trimmed only for the test: " Song " is returned with its blanks, unlike in
// `songName`.
std::optional<std::string> firstNonEmpty(std::initializer_list<std::optional<std::string>> texts) {
  for (const auto& t : texts) {
    if (t && !text::trimBlanks(*t).empty()) return t;
  }
  return std::nullopt;
}

// Only the last extension goes: "live.set.mp3" gives "live.set".
std::string fileStem(const ReviewItem& item) {
  return std::filesystem::path(item.url).stem().string();
}

std::string songName(const ReviewItem& item) {
  for (const auto* t : {&item.proposed.title, &item.current.title}) {
    if (!*t) continue;
    std::string trimmed = text::trimBlanks(**t);
    if (!trimmed.empty()) return trimmed;
  }
  return fileStem(item);
}

bool showsPicture(const std::vector<Artwork>& pictures) {
  return std::any_of(pictures.begin(), pictures.end(),
                     [](const Artwork& a) { return a.isUsableCover(); });
}

namespace {

std::string upper(const std::string& s) {
  return text::uppercased(s);
}

// The preselected pick's candidate agrees with the file in length, version
// and album: one of its albums is the file's album.
bool lengthAndAlbumAgree(const ReviewItem& item, const Candidate& c) {
  // Anything unknown counts as no agreement, so a file without an album or a length cannot confirm
  // a preselected pick this way.
  if (!item.durationSeconds) return false;
  const std::string albumKey = CandidateSelection::norm(item.current.album);
  const double seconds = *item.durationSeconds;
  // The negated comparison also turns away a length that is not a number.
  if (albumKey.empty() || !(seconds > 0) || !c.recordingDuration) return false;
  // One second either way is allowed: 200.0 and 201.0 agree, 200.0 and 201.5 do not.
  if (!(std::fabs(*c.recordingDuration - seconds) <= 1.0)) return false;
  const auto& fileTitle = item.current.title;
  // Length and album alone could let another version of the song through, so the kinds of version
  // have to be equal.
  if (ShazamPrimaryRules::versionKinds(c.title) != ShazamPrimaryRules::versionKinds(fileTitle)) {
    return false;
  }
  if (!ShazamPrimaryRules::sameSong(c.title, c.artistCredit, fileTitle, item.current.artist)) {
    return false;
  }
  if (!ShazamPrimaryRules::sameWholeTitle(c.title, fileTitle)) return false;
  // One matching album is enough, and a group marked as a bootleg does not count as a match.
  for (const auto& group : c.releaseGroups) {
    if (CandidateSelection::norm(group.title) == albumKey && group.isBootleg != true) return true;
  }
  return false;
}

}  // namespace

// A confident verdict or the user's own pick is enough by itself. A preselected pick needs
// evidence: agreement with the file in length and album, or with the Shazam hint.
bool confirmsAlreadyTagged(const ReviewItem& item) {
  if (item.verdict.isConfident) return true;
  if (!item.pickedIndex) return false;
  if (!item.pickIsPreselected) return true;
  const auto index = *item.pickedIndex;
  // The index is signed and stored apart from the options, so it is checked against both ends
  // before it is used.
  if (index < 0 || index >= static_cast<std::int64_t>(item.options.size())) return false;
  const Candidate& c = item.options[static_cast<std::size_t>(index)].candidate;
  if (lengthAndAlbumAgree(item, c)) return true;
  if (!item.shazamHint) return false;
  const ShazamHint& hint = *item.shazamHint;
  // Letter case is ignored in the comparison. A code that matches none of the candidate's is not
  // final, since title and artist are still compared below.
  if (auto isrc = text::trimmedNonEmpty(hint.usableISRC())) {
    const std::string wanted = upper(*isrc);
    for (const auto& known : c.isrcs) {
      if (upper(known) == wanted) return true;
    }
  }
  return ShazamPrimaryRules::sameSong(c.title, c.artistCredit, hint.usableTitle(), hint.artist);
}

// A found cover counts even when the row is not backed and would not write it.
bool hasCover(const ReviewItem& item) {
  return item.chosenCover || item.artwork || showsPicture(item.current.artworks);
}

bool picturesWritePending(const ReviewItem& item) {
  if (item.addsArtwork() || item.replacesCover() || item.choosesCover()) return true;
  // Duplicates among the kept pictures are a pending change too, because `tagSetToWrite` drops
  // them.
  const auto kept = item.picturesKept();
  return ArtworkMerge::withoutDuplicates(kept).size() < kept.size();
}

ReviewMatchState::CoverSearchFacts coverSearchFacts(const ReviewItem& item) {
  // A pick's refresh whose cover search is already over (no cover service
  // may be asked) completes the tags alone: no cover is awaited from it.
  return {.fetchInFlight = item.artworkFetchInFlight && !item.artworkSearchEnded,
          .searchStarted = item.artworkFetchStarted,
          .searchEnded = item.artworkSearchEnded,
          .searchCutOff = item.artworkSearchCutOff,
          .hasOptions = !item.options.empty(),
          .hasCover = hasCover(item)};
}

// Replacements, strays and duplicates all go in as added artwork, so a row with any of them
// pending is not reported as having only additions outstanding.
bool isAlreadyFullyTagged(const ReviewItem& item) {
  if (item.status != Status::ready) return false;
  const auto search = coverSearchFacts(item);
  return ReviewMatchState::isAlreadyTagged(
      {.confirmed = confirmsAlreadyTagged(item),
       .diffIsEmpty = item.diff.isEmpty(),
       .addsArtwork = picturesWritePending(item),
       .hasCover = search.hasCover,
       .noCoverOnline = ReviewMatchState::noCoverOnline(search)});
}

// Judges the file by its own tags and not by the proposal, which may come from a wrong match.
NonMusicHeuristic::Verdict nonMusicVerdict(const ReviewItem& item) {
  NonMusicHeuristic::Input input;
  input.filenameStem = fileStem(item);
  input.title = item.current.title;
  input.artist = item.current.artist;
  input.album = item.current.album;
  input.albumArtist = item.current.albumArtist;
  input.hasOptions = !item.options.empty();
  input.hasShazamHint = item.shazamHint.has_value();
  input.hasDiff = !item.diff.isEmpty();
  // `addsArtwork` is false while an album cover is aligned, so that case is added here, but only
  // when the file shows no picture yet.
  input.addsArtwork =
      item.addsArtwork() || (item.alignsAlbumCover() && !showsPicture(item.current.artworks));
  input.durationSeconds = item.durationSeconds;
  return NonMusicHeuristic::classify(input);
}

// Stricter than `qualifiesForApplyAll`: a consolidated, picked or edited row is left out, and a
// preselected pick counts as picked here.
bool eligibleForGlobalApplyAll(const ReviewItem& item) {
  return item.status == Status::ready && !item.consolidated && !item.pickedIndex &&
         !item.hasUserChange() && item.qualifiesForApplyAll();
}

namespace {

bool userPick(const ReviewItem& item) {
  return item.pickedIndex && !item.pickIsPreselected;
}

// Nothing to write: no tag change and no picture change.
bool nothingToWrite(const ReviewItem& item) {
  return item.diff.isEmpty() && !picturesWritePending(item);
}

}  // namespace

ReviewMatchState reviewState(const ReviewItem& item) {
  // Every status but `ready` settles the state at once, so the match is weighed only for rows that
  // can still be applied.
  switch (item.status) {
    case Status::pending:
    case Status::processing:
    case Status::skipped:
      return ReviewMatchState::neutral;
    case Status::failed:
    case Status::error:
      return ReviewMatchState::failed;
    case Status::applied:
      return ReviewMatchState::applied(item.stateBeforeApply);
    case Status::ready:
      break;
  }
  const bool confident = item.verdict.isConfident;
  const bool alreadyTagged = isAlreadyFullyTagged(item);
  // A confident verdict with a score of 0.85 is passed on as confident but not as
  // display-confident. An edit or a chosen cover counts as a user pick, and a row with nothing to
  // write counts as part of the confident sweep.
  ReviewMatchState::LookupFacts facts{
      .alreadyTagged = alreadyTagged,
      .verdictConfident = confident,
      .displayConfident = confident && item.verdict.adjustedScore >= 0.9,
      .hasShazamHint = item.shazamHint.has_value(),
      .userPicked = userPick(item) || item.hasUserChange(),
      .inConfidentSweep = eligibleForGlobalApplyAll(item) || nothingToWrite(item),
      .stagedAlbumArtistFix = item.consolidated && item.albumArtistFixStaged,
  };
  // The non-music test only matters where it can decide the state.
  if (!alreadyTagged && !confident) facts.nonMusic = nonMusicVerdict(item).isFlagged();
  return ReviewMatchState::resolved(facts);
}

}  // namespace orv::ReviewRowFacts
