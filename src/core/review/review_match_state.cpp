/*
 * Turns the facts of a looked-up row into its state, its notes and its state after applying,
 * through ordered tests in which the first that holds wins. Pill and cover note wordings sit in
 * tables indexed by case number, so a table and its enum must keep the same order. The rules call
 * none of each other: ChangeFacts takes noCoverOnline and coverSearchPending as ready values, so
 * the caller has to settle those first.
 */
#include "review/review_match_state.h"

namespace orv {
namespace {

using State = ReviewMatchState;
using Note = ReviewMatchState::ChangesCoverNote;

struct StateText {
  std::string_view raw;
  std::string_view pill;
  RgbColor color;
};

// In declared order, indexed by case.
constexpr std::array<StateText, 8> kStates{{
    {"confident", "Confident", ReviewPalette::green},
    {"pickMatch", "Pick match", ReviewPalette::amber},
    {"checkFix", "Check fix", ReviewPalette::amber},
    {"yourPick", "Your pick", ReviewPalette::blue},
    {"failed", "Failed", ReviewPalette::red},
    {"shazamHint", "AcoustID hint", ReviewPalette::accentHi},
    {"neutral", "Pending", ReviewPalette::textSecondary},
    {"possiblyNonMusic", "Short clip?", ReviewPalette::textSecondary},
}};

struct NoteText {
  std::string_view longText;
  std::string_view shortText;
  std::string_view tooltip;
  std::string_view spoken;
};

constexpr std::array<NoteText, 4> kNotes{{
    {"search got no answer", "no answer",
     "Cover art: none - the cover search got no answer, so Apply writes no cover",
     "Cover art: none, the cover search got no answer."},
    {"none found for this album", "none found",
     "Cover art: none found for this album, so Apply writes no cover",
     "Cover art: none found for this album."},
    {"still loading", "still loading",
     "Cover art: still loading - Apply adds the cover if it has loaded by then",
     "Cover art: still loading."},
    {"could not be looked for", "not looked for",
     "Cover art: none - no cover service could be asked, so Apply writes no cover",
     "Cover art: none, no cover service could be asked."},
}};

// emptyDiffNote returns these texts and shortEmptyDiffNote recognises them by full equality. A
// wording edited here stays matched, while a copy typed elsewhere would lose its narrow form.
constexpr std::string_view kAlreadyTagged = "Already tagged correctly \u2713";
constexpr std::string_view kCoverLoads = "Missing cover art - will add when its cover loads";
constexpr std::string_view kCoverNoAnswer = "Missing cover art - the cover search got no answer";
constexpr std::string_view kCoverNoneFound = "Missing cover art - none found for this album";
constexpr std::string_view kCoverNotLookedFor =
    "Missing cover art - covers could not be looked for";
constexpr std::string_view kPickAMatch = "Not confirmed - pick a match to change it";
constexpr std::string_view kNoMatchFound = "Not confirmed - no match found";

}  // namespace

const std::array<ReviewMatchState, 8>& ReviewMatchState::allCases() {
  static constexpr std::array<ReviewMatchState, 8> kAll{
      confident, pickMatch, checkFix, yourPick, failed, shazamHint, neutral, possiblyNonMusic};
  return kAll;
}

std::string_view ReviewMatchState::rawValue() const {
  return kStates[case_].raw;
}

std::optional<ReviewMatchState> ReviewMatchState::fromRawValue(std::string_view raw) {
  for (State state : allCases()) {
    if (state.rawValue() == raw) return state;
  }
  return std::nullopt;
}

std::string_view ReviewMatchState::pillLabel() const {
  return kStates[case_].pill;
}

RgbColor ReviewMatchState::pillColor() const {
  return kStates[case_].color;
}

const std::array<Note, 4>& Note::allCases() {
  static constexpr std::array<Note, 4> kAll{noAnswer, noneFound, stillLoading, notLookedFor};
  return kAll;
}

std::string_view Note::longText() const {
  return kNotes[case_].longText;
}
std::string_view Note::shortText() const {
  return kNotes[case_].shortText;
}
std::string_view Note::tooltip() const {
  return kNotes[case_].tooltip;
}
std::string_view Note::spoken() const {
  return kNotes[case_].spoken;
}

bool ReviewMatchState::coverSearchPending(const CoverSearchFacts& f) {
  // A running fetch keeps the cover expected even after the search has ended. Without one, an
  // ended search settles the matter, and before that either a started search or options alone is
  // enough.
  if (f.fetchInFlight) return true;
  return !f.searchEnded && (f.searchStarted || f.hasOptions);
}

bool ReviewMatchState::noCoverOnline(const CoverSearchFacts& f) {
  // A search that was cut off proves nothing about the cover, so it does not count as finding
  // none.
  return !f.hasCover && f.searchEnded && !f.fetchInFlight && !f.searchCutOff;
}

bool ReviewMatchState::isAlreadyTagged(const ChangeFacts& f) {
  // A file without a cover still qualifies once noCoverOnline holds, since nothing is left to add.
  // Until then a confirmed row with no changes is not yet done.
  return f.confirmed && f.diffIsEmpty && !f.addsArtwork && (f.hasCover || f.noCoverOnline);
}

std::optional<std::string> ReviewMatchState::emptyDiffNote(const ChangeFacts& f) {
  if (!f.diffIsEmpty || f.addsArtwork) return std::nullopt;
  std::string_view note;
  // Pending is tested before cut off and unasked, so a cover that may still arrive is not reported
  // as missing for good. A row that isAlreadyTagged accepts through noCoverOnline alone has no
  // cover, so it gets one of the missing cover notes and not the first text.
  if (f.confirmed && f.hasCover) {
    note = kAlreadyTagged;
  } else if (f.confirmed && f.coverSearchPending) {
    note = kCoverLoads;
  } else if (f.confirmed && f.coverSearchCutOff) {
    note = kCoverNoAnswer;
  } else if (f.confirmed && f.coverSearchUnasked) {
    note = kCoverNotLookedFor;
  } else if (f.confirmed) {
    note = kCoverNoneFound;
  } else if (f.hasOptions) {
    note = kPickAMatch;
  } else {
    note = kNoMatchFound;
  }
  return std::string(note);
}

std::optional<Note> ReviewMatchState::changesCoverNote(const ChangeFacts& f) {
  // Needs a non-empty diff where emptyDiffNote needs an empty one, so the same facts never yield
  // both notes.
  if (!f.confirmed || f.diffIsEmpty || f.addsArtwork || f.hasCover) return std::nullopt;
  if (f.coverSearchPending) return Note::stillLoading;
  if (f.coverSearchEnded && f.coverSearchCutOff) return Note::noAnswer;
  if (f.coverSearchEnded && f.coverSearchUnasked) return Note::notLookedFor;
  if (f.coverSearchEnded) return Note::noneFound;
  // Nothing is pending and no search has ended, so there is no outcome to report.
  return std::nullopt;
}

std::optional<std::string> ReviewMatchState::shortEmptyDiffNote(std::string_view note) {
  if (note == kCoverNoAnswer) return "Missing cover art - search got no answer";
  if (note == kCoverLoads) return "Missing cover art - still loading";
  if (note == kCoverNoneFound) return "Missing cover art - none found";
  if (note == kCoverNotLookedFor) return "Missing cover art - not looked for";
  if (note == kPickAMatch) return "Not confirmed - pick a match";
  // The already tagged and no match texts have no narrow form and end here, as does unknown text.
  return std::nullopt;
}

ReviewMatchState ReviewMatchState::applied(std::optional<ReviewMatchState> before) {
  if (!before) return neutral;
  // A confident row and a check fix both settle as confident, and a user's pick stays marked as
  // one. Everything else, such as pickMatch or failed, becomes neutral, as does a row with no
  // earlier state.
  switch (before->value()) {
    case confident:
    case checkFix:
      return confident;
    case yourPick:
      return yourPick;
    default:
      return neutral;
  }
}

ReviewMatchState ReviewMatchState::resolved(const LookupFacts& f) {
  if (f.alreadyTagged) return confident;
  // Tested before the user's pick, so a picked row with nonMusic set and no confident verdict
  // still shows possiblyNonMusic. The hint below yields to a pick instead: hasShazamHint with
  // userPicked gives yourPick.
  if (f.nonMusic && !f.verdictConfident) return possiblyNonMusic;
  if (f.hasShazamHint && !f.verdictConfident && !f.userPicked) return shazamHint;
  if (f.userPicked) return yourPick;
  if (!f.displayConfident) return pickMatch;
  // From here displayConfident holds, but it is not enough alone: with neither the sweep nor a
  // staged fix the row falls through to pickMatch. When both are set, the sweep wins.
  if (f.inConfidentSweep) return confident;
  if (f.stagedAlbumArtistFix) return checkFix;
  return pickMatch;
}

}  // namespace orv
