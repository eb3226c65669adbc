/*
 * Derives a row's labels from its ReviewItem each time they are asked for. Picked indices go
 * through optionAt, so a pick outside the options gives no label instead of a bad read. The two
 * button titles act on the same option, chosen by buttonOption, and the menu's album text depends
 * on isAutomaticChoice. landsOnOwnArtistsAlbum, and compilationButtonTitle through it, store an
 * answer in the item's ownAlbumMemo, which is why those two take a mutable item.
 */
#include "controller/review_row_labels.h"

#include <cmath>

#include "albums/compilation_detection.h"
#include "controller/review_row_facts.h"
#include "matching/album_choice.h"
#include "matching/album_menu.h"
#include "model/tag_set.h"
#include "recognition/hint_rules.h"
#include "review/review_status_text.h"
#include "support/numbers.h"
#include "support/text.h"

namespace orv::ReviewRowLabels {

using Status = ReviewItem::Status;
using CandidateSelection::ScoredCandidate;

namespace {

// The pointer refers into item.options, so it holds only until that vector changes. The sign is
// tested before the cast, which would turn -1 into a huge index.
const ScoredCandidate* optionAt(const ReviewItem& item, std::int64_t index) {
  if (index < 0 || index >= static_cast<std::int64_t>(item.options.size())) return nullptr;
  return &item.options[static_cast<std::size_t>(index)];
}

}  // namespace

Confidence confidenceDisplay(const ReviewItem& item) {
  if (item.status != Status::ready && item.status != Status::applied) return {};
  const Candidate* candidate = nullptr;
  // Score and candidate must describe the same match: a pick within the options replaces both,
  // while the first option or the verdict's candidate goes with the verdict's score.
  double score = item.verdict.adjustedScore;
  if (const ScoredCandidate* picked =
          item.pickedIndex ? optionAt(item, *item.pickedIndex) : nullptr) {
    candidate = &picked->candidate;
    score = picked->adjustedScore;
  } else if (!item.options.empty()) {
    candidate = &item.options.front().candidate;
  } else if (item.verdict.candidate) {
    candidate = &*item.verdict.candidate;
  }
  if (!candidate || candidate->matchSource != Candidate::MatchSource::fingerprint) return {};
  // The negated comparison turns away a NaN score as well, which llround could not turn into a
  // meaningful number.
  if (!(score > 0)) return {};
  // A score of 0.876 becomes 88.
  const auto percent = static_cast<std::int64_t>(std::llround(score * 100));
  // Written with a decimal point whatever the user's locale says.
  return {percent, "Match score " + std::to_string(percent) + "% \u00B7 margin " +
                       numbers::formatFixed(item.verdict.margin, 2) + " over the runner-up"};
}

bool isAutomaticChoice(const ReviewItem& item, std::int64_t index, bool studioForced) {
  if (index != 0 || studioForced || !item.automaticProposal || !item.verdict.candidate) {
    return false;
  }
  // Being first is not enough: the option must also carry the verdict's recording, or the kept
  // proposal would be credited to another song.
  const ScoredCandidate* option = optionAt(item, index);
  return option && option->candidate.recordingID == item.verdict.candidate->recordingID;
}

std::optional<std::string> menuAlbum(const ReviewItem& item, std::int64_t index) {
  const ScoredCandidate* option = optionAt(item, index);
  if (!option) return std::nullopt;
  // studioForced is passed as false, so the automatic winner keeps its proposal's album in the
  // menu even while item.forceStudioAlbum is set.
  if (item.automaticProposal && isAutomaticChoice(item, index, false)) {
    return item.automaticProposal->album;
  }
  if (option->keptAlbum) return option->keptAlbum;
  return option->candidate.releaseGroupTitle;
}

std::vector<ReviewCandidate> matchMenu(const ReviewItem& item, ReviewMatchState state) {
  std::vector<ReviewCandidate> menu;
  if (state == ReviewMatchState::possiblyNonMusic) return menu;
  menu.reserve(item.options.size());
  for (std::size_t i = 0; i < item.options.size(); ++i) {
    const auto index = static_cast<std::int64_t>(i);
    menu.push_back({index, AlbumMenu::label(item.options[i], menuAlbum(item, index), true)});
  }
  return menu;
}

std::optional<std::string> reviewStatusLine(const ReviewItem& item, ReviewMatchState state) {
  // Tested before the status, so a row set aside as a clip shows this line whatever its status is.
  if (state == ReviewMatchState::possiblyNonMusic) return std::string(shortClipLine);
  switch (item.status) {
    case Status::pending:
      return "Not looked up yet";
    case Status::processing:
      return "Looking up\u2026";
    case Status::ready:
      return std::nullopt;
    case Status::applied:
      return item.detail;
    case Status::skipped:
      // The wording follows the status held before the skip: a row that had failed passes true
      // here along with its earlier detail.
      return ReviewStatusText::skippedLine(
          item.preSkipStatus == Status::failed || item.preSkipStatus == Status::error,
          item.preSkipDetail);
    case Status::failed:
    case Status::error:
      return item.detail ? *item.detail : std::string("No matches found");
  }
  // Each case above returns, so this serves only a status value that none of them names.
  return std::nullopt;
}

std::optional<std::string> reviewSourceBadge(const ReviewItem& item) {
  if (!item.shazamHint || item.verdict.isConfident) return std::nullopt;
  if (ReviewRowFacts::isAlreadyFullyTagged(item)) return std::nullopt;
  const ShazamHint& hint = *item.shazamHint;
  // An empty answer from shazamLine does not hide the badge; the AcoustID text below takes its
  // place.
  if (auto line = ShazamPrimaryRules::shazamLine(hint.usableTitle(), hint.artist,
                                                 item.current.title, item.current.artist)) {
    return line;
  }
  return "AcoustID hint \u00B7 verified";
}

std::optional<ScoredCandidate> buttonOption(const ReviewItem& item) {
  const ScoredCandidate* option = nullptr;
  // A confident row without a pick falls back to option 0. Any other row needs a pick that was not
  // preselected, or the result stays empty.
  if (item.verdict.isConfident) {
    option = optionAt(item, item.pickedIndex.value_or(0));
  } else if (item.pickedIndex && !item.pickIsPreselected) {
    option = optionAt(item, *item.pickedIndex);
  }
  if (!option) return std::nullopt;
  // Returned as a copy, so the caller's option stays valid if item.options changes.
  return *option;
}

std::optional<std::string> albumOverrideButtonTitle(const ReviewItem& item) {
  if (item.status != Status::ready) return std::nullopt;
  const auto option = buttonOption(item);
  if (!option || option->keptAlbum) return std::nullopt;
  const Candidate& candidate = option->candidate;
  const auto studio = CandidateSelection::preferredStudioReleaseGroup(candidate.releaseGroups);
  if (!studio) return std::nullopt;
  const auto studioTitle = TagNormalization::trimmedNonEmpty(
      CandidateSelection::resolving(candidate, *studio).releaseGroupTitle);
  if (!studioTitle) return std::nullopt;
  // Decided before offersOriginalAlbum is asked, so a row already switched to the studio album
  // keeps its way back even when the candidate would not offer the switch.
  if (item.forceStudioAlbum) return "Use tagged album";
  if (!CandidateSelection::offersOriginalAlbum(candidate)) return std::nullopt;
  const std::string own =
      TagNormalization::trimmedNonEmpty(candidate.releaseGroupTitle).value_or(std::string());
  const text::FoldOptions caseless{.caseInsensitive = true};
  // Case is ignored: "Blue Train" and "BLUE TRAIN" count as one album and hide the button. A
  // missing title of the candidate's own compares as empty text.
  if (text::fold(own, caseless) != text::fold(*studioTitle, caseless)) return "Use original album";
  return std::nullopt;
}

bool landsOnOwnArtistsAlbum(ReviewItem& item, const Candidate& candidate) {
  const auto& album = item.proposed.album;
  auto& memo = item.ownAlbumMemo;
  bool answer = false;
  // The memo keeps the three inputs beside the answer, so a change to any of them misses and
  // computes anew. It has room for one answer, and a different candidate replaces it.
  if (memo && memo->album == album && memo->credit == candidate.artistCredit &&
      memo->groups == candidate.releaseGroups) {
    answer = memo->result;
  } else {
    answer = CompilationDetection::landsOnOwnArtistsAlbum(album, candidate.releaseGroups,
                                                          candidate.artistCredit);
    memo = ReviewItem::OwnAlbumMemo{album, candidate.releaseGroups, candidate.artistCredit, answer};
  }
  if (answer) return true;
  // The first test is needed because two empty optionals compare equal: without it, a row with no
  // kept album and a blank proposed album would count as a match. This check stays outside the
  // memo, whose keys do not include keptOwnArtistsAlbum.
  return item.keptOwnArtistsAlbum &&
         item.keptOwnArtistsAlbum == TagNormalization::trimmedNonEmpty(album);
}

std::optional<std::string> compilationButtonTitle(ReviewItem& item) {
  if (item.status != Status::ready) return std::nullopt;
  const auto option = buttonOption(item);
  if (!option) return std::nullopt;
  if (item.proposed.compilation == true) return "Not a compilation";
  // With compilationOverride set, the own-album test is not run and the button stays, so the
  // choice can still be changed.
  if (!item.compilationOverride && landsOnOwnArtistsAlbum(item, option->candidate)) {
    return std::nullopt;
  }
  return "Mark as compilation";
}

}  // namespace orv::ReviewRowLabels
