/*
 * Turns scored candidates into menu text and filtered entry lists. Repeats are found by comparing
 * folded keys, and the first option with a given key stays, so the order of the incoming list
 * decides which copy survives. The filters return copies in that same order. confidentOptions
 * builds a head of winner entries and a rest of other options, and both share one set of seen
 * keys, so nothing in the head comes back in the rest.
 */
#include "matching/album_menu.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "matching/album_choice.h"
#include "matching/candidate_to_tag_set.h"
#include "support/numbers.h"
#include "support/text.h"

namespace orv::AlbumMenu {
namespace {

using CandidateSelection::ScoredCandidate;
using Options = std::vector<ScoredCandidate>;

constexpr std::string_view kDot = " \u00B7 ";

std::string wholePercent(double score) {
  const double percent = score * 100;
  // llround has no defined result for an infinite or NaN value, so those show as 0; a score of
  // 0.876 shows as 88.
  if (!std::isfinite(percent)) return "0";
  return numbers::format(static_cast<std::int64_t>(std::llround(percent)));
}

std::string ownKey(const ScoredCandidate& option) {
  return key(option.candidate, option.candidate.releaseGroupTitle);
}

Options withoutBootlegOnly(const Options& options) {
  Options kept;
  std::copy_if(options.begin(), options.end(), std::back_inserter(kept),
               [](const ScoredCandidate& o) { return !isBootlegOnly(o.candidate); });
  return kept;
}

}  // namespace

std::string key(const Candidate& candidate, const std::optional<std::string>& album) {
  // The separator keeps the field borders: without it, title "ab" with credit "c" would equal
  // title "a" with credit "bc".
  return fold(candidate.title) + '\x1F' + fold(candidate.artistCredit) + '\x1F' + fold(album);
}

std::string headline(const Candidate& candidate, const std::optional<std::string>& album) {
  std::optional<std::string> title = candidate.title;
  if (candidate.isVideo == true) title = CandidateToTagSet::videoSongTitle(title);
  std::string line = text::trimmedNonEmpty(title).value_or("Unknown title");
  line += " - ";
  line += text::trimmedNonEmpty(candidate.artistCredit).value_or("Unknown artist");
  if (const auto shown = text::trimmedNonEmpty(album)) line += " [" + *shown + "]";
  return line;
}

std::string label(const ScoredCandidate& option, const std::optional<std::string>& album,
                  bool withSources) {
  const Candidate& candidate = option.candidate;
  std::string line = headline(candidate, album);
  line += kDot;
  // Returns before the score is added, because a kept-album entry only borrows the winner's score.
  if (option.keptAlbum) return line + "your album";
  if (candidate.matchSource == Candidate::MatchSource::musicBrainzText) return line + "by name";
  line += wholePercent(option.adjustedScore) + "%";
  // A missing or zero source count adds nothing; 1 gives "1 source".
  if (candidate.matchSource == Candidate::MatchSource::fingerprint && withSources &&
      candidate.sources && *candidate.sources > 0) {
    line += std::string(kDot) + numbers::format(*candidate.sources) + " source";
    if (*candidate.sources != 1) line += "s";
  }
  return line;
}

bool isBootlegOnly(const Candidate& candidate) {
  // all_of is true for an empty list, so without this test a candidate with no groups would be
  // filtered out as a bootleg.
  return !candidate.releaseGroups.empty() &&
         std::all_of(candidate.releaseGroups.begin(), candidate.releaseGroups.end(),
                     [](const ReleaseGroupRef& g) { return g.isBootleg == true; });
}

Options droppingRepeats(const Options& options) {
  std::set<std::string> seen;
  Options kept;
  for (const ScoredCandidate& option : options) {
    if (seen.insert(ownKey(option)).second) kept.push_back(option);
  }
  return kept;
}

Options pickable(const Options& options) {
  Options kept = withoutBootlegOnly(options);
  // Falls back to the full list when the filter removes everything, so a non-empty input never
  // gives an empty menu.
  return droppingRepeats(kept.empty() ? options : kept);
}

Options confidentOptions(const Options& options, const std::string& winnerRecordingID,
                         const std::optional<std::string>& automaticAlbum,
                         const std::optional<ReleaseGroupRef>& winnerAlbum,
                         const std::optional<std::string>& keepAlbum) {
  if (options.empty()) return {};
  if (options.front().candidate.recordingID != winnerRecordingID) {
    // There is no fallback here: when every option is bootleg-only the result is empty.
    return droppingRepeats(withoutBootlegOnly(options));
  }
  const ScoredCandidate& winner = options.front();
  Options head = {winner};
  // The winner is keyed by the automatic album, not by its own group title, so a later option for
  // that album counts as its repeat.
  std::set<std::string> seen = {key(winner.candidate, automaticAlbum)};

  const std::optional<std::string> studioTitle =
      text::trimmedNonEmpty(winner.candidate.releaseGroupTitle);
  // With automatic album "Hits" and a winner resolved to the studio album "Blue", the winner is
  // listed twice. The two entries are identical copies, so only their position in the list tells
  // them apart.
  if (winnerAlbum && CandidateSelection::isStudioOrSoundtrackAlbum(*winnerAlbum) && studioTitle &&
      fold(studioTitle) == fold(winnerAlbum->title) && fold(studioTitle) != fold(automaticAlbum)) {
    head.push_back(winner);
    seen.insert(key(winner.candidate, studioTitle));
  }

  Options rest;
  for (auto it = options.begin() + 1; it != options.end(); ++it) {
    if (isBootlegOnly(it->candidate)) continue;
    if (seen.insert(ownKey(*it)).second) rest.push_back(*it);
  }

  const std::optional<std::string> kept = text::trimmedNonEmpty(keepAlbum);
  if (kept && !readsAlike(kept, automaticAlbum)) {
    const std::string keptKey = fold(kept);
    // An option without an album title offers nothing, even if the kept album folds to an empty
    // key.
    const auto offers = [&](const ScoredCandidate& o) {
      const std::string albumKey = fold(o.candidate.releaseGroupTitle);
      return !albumKey.empty() && albumKey == keptKey;
    };
    if (std::none_of(head.begin(), head.end(), offers) &&
        std::none_of(rest.begin(), rest.end(), offers)) {
      // The third field holds the file's album and is what makes label write "your album".
      head.push_back(ScoredCandidate{winner.candidate, winner.adjustedScore, kept});
    }
  }

  head.insert(head.end(), rest.begin(), rest.end());
  return head;
}

}  // namespace orv::AlbumMenu
