/*
 * Ranks recognition candidates and judges whether the best one can be trusted to stand alone.
 * Duplicates are merged first, then each score is weighted by its source count and lowered for a
 * length gap or a variant mismatch, and the list is sorted. bestCandidate reads its verdict from
 * that order: the top entry wins, and its lead over the best different song decides confidence. An
 * album is attached last and has no effect on the score.
 */
#include "matching/candidate_scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "matching/album_choice.h"
#include "textkeys/ascii_text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::CandidateSelection {

namespace {

struct DuplicateKey {
  // Part of the comparison, so a recording id can never equal a title key with the same text.
  bool byRecording = false;
  std::string first;   // the recording id, or the title key
  std::string second;  // the credit key

  friend bool operator==(const DuplicateKey&, const DuplicateKey&) = default;
};

DuplicateKey duplicateKey(const Candidate& c) {
  if (!c.recordingID.empty()) return {.byRecording = true, .first = c.recordingID, .second = {}};
  return {.byRecording = false, .first = norm(c.title), .second = norm(c.artistCredit)};
}

// Score and source count are each raised to the higher value on their own, so the merged pair may
// come from two different copies. Fields not touched here stay as the first copy had them, and a
// merged candidate ends up without released lengths.
void mergeInto(Candidate& kept, const Candidate& later) {
  if (later.score > kept.score) kept.score = later.score;
  if (later.sources && (!kept.sources || *later.sources > *kept.sources)) {
    kept.sources = later.sources;
  }
  for (const std::string& isrc : later.isrcs) {
    if (std::find(kept.isrcs.begin(), kept.isrcs.end(), isrc) == kept.isrcs.end()) {
      kept.isrcs.push_back(isrc);
    }
  }
  if (!kept.note) kept.note = later.note;
  kept.releasedLengths.clear();
}

std::string artistKey(const Candidate& c) {
  return c.artists.empty() ? norm(c.artistCredit) : norm(c.artists.front());
}

double sourceFactor(const std::optional<std::int64_t>& sources) {
  // An unknown count is treated better than a small known one: 0.85 against 0.7 for a single
  // source.
  if (!sources) return 0.85;
  if (*sources < 1) return 0.425;
  // ln(201): two hundred sources give the full factor.
  const double factor = std::log(static_cast<double>(*sources) + 1.0) / 5.303304908059076;
  // The floor holds up to 39 sources; 40 give just over 0.7, and counts above 200 stay at 1.
  return std::clamp(factor, 0.7, 1.0);
}

double lengthPenalty(const std::optional<double>& recordingDuration, double fileDuration) {
  // Written as negated comparisons so that NaN also ends without a penalty.
  if (!recordingDuration || !(*recordingDuration > 0) || !(fileDuration > 0)) return 0;
  const double gap = std::fabs(*recordingDuration - fileDuration);
  if (!(gap > 7)) return 0;
  // The first 7 seconds are free. A gap of 17 seconds costs 0.2, and the cap of 0.35 is reached at
  // 24.5 seconds.
  return std::min((gap - 7) * 0.02, 0.35);
}

bool namesVariant(const std::string& title) {
  // Only text in parentheses is searched, so a variant word in the main title does not count.
  const std::string contents = parentheticalContents(AsciiText::lowercased(title));
  for (std::string_view word : kVariantWords) {
    if (contents.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::vector<Candidate> dedupeByRecording(const std::vector<Candidate>& candidates) {
  std::vector<Candidate> out;
  std::vector<DuplicateKey> keys;
  for (const Candidate& c : candidates) {
    DuplicateKey key = duplicateKey(c);
    // keys and out grow together, so the position of a key is also the position of its candidate.
    const auto at = std::find(keys.begin(), keys.end(), key);
    if (at == keys.end()) {
      keys.push_back(std::move(key));
      out.push_back(c);
    } else {
      mergeInto(out[static_cast<std::size_t>(at - keys.begin())], c);
    }
  }
  return out;
}

std::vector<RankedCandidate> rankedByAdjustedScore(const std::vector<Candidate>& candidates,
                                                   double fileDuration,
                                                   const std::optional<std::string>& fileTitle) {
  const bool fileNamesVariant = fileTitle && namesVariant(*fileTitle);
  std::vector<RankedCandidate> ranked;
  for (Candidate& c : dedupeByRecording(candidates)) {
    double score =
        sourceFactor(c.sources) * c.score - lengthPenalty(c.recordingDuration, fileDuration);
    if (fileTitle) {
      const bool candidateNamesVariant = c.title && namesVariant(*c.title);
      // A mismatch costs the same in both directions. A score of 0.9 with 200 sources and a
      // 17-second gap is 0.7, and 0.62 after this step.
      if (candidateNamesVariant != fileNamesVariant) score -= 0.08;
    }
    // The sort below depends on this, since a NaN score would break the ordering its comparison
    // must provide.
    if (!(score >= 0)) score = 0;  // also a score that is not a number
    ranked.push_back({.candidate = std::move(c), .adjustedScore = score});
  }
  std::stable_sort(
      ranked.begin(), ranked.end(), [](const RankedCandidate& a, const RankedCandidate& b) {
        if (a.adjustedScore != b.adjustedScore) {
          return a.adjustedScore > b.adjustedScore;
        }
        // Equal scores are settled by source count, with unknown as 0, then by having an ISRC,
        // then by having a credit. Full ties keep their first-seen order.
        const auto aSources = a.candidate.sources.value_or(0);
        const auto bSources = b.candidate.sources.value_or(0);
        if (aSources != bSources) return aSources > bSources;
        const bool aISRC = !a.candidate.isrcs.empty();
        const bool bISRC = !b.candidate.isrcs.empty();
        if (aISRC != bISRC) return aISRC;
        return a.candidate.artistCredit.has_value() && !b.candidate.artistCredit.has_value();
      });
  return ranked;
}

Verdict bestCandidate(const std::vector<Candidate>& candidates, double fileDuration,
                      const std::optional<std::string>& fileTitle,
                      const std::optional<std::string>& fileAlbum) {
  // ranked.front() below needs at least one entry; merging never empties a non-empty list.
  if (candidates.empty()) return {};
  const std::vector<RankedCandidate> ranked =
      rankedByAdjustedScore(candidates, fileDuration, fileTitle);
  const RankedCandidate& top = ranked.front();
  const std::string topArtist = artistKey(top.candidate);
  const std::string topBase = baseTitle(top.candidate.title);

  // Other takes, versions and copies of the same song are no competitors.
  std::optional<double> bestCompetitor;
  for (std::size_t i = 1; i < ranked.size(); ++i) {
    const Candidate& c = ranked[i].candidate;
    // Both base title and artist must agree, so a cover by another artist still competes.
    if (baseTitle(c.title) == topBase && artistKey(c) == topArtist) continue;
    if (!bestCompetitor || ranked[i].adjustedScore > *bestCompetitor) {
      bestCompetitor = ranked[i].adjustedScore;
    }
  }

  Verdict verdict;
  verdict.adjustedScore = top.adjustedScore;
  // Without a competitor the margin is the score itself.
  verdict.margin = bestCompetitor ? top.adjustedScore - *bestCompetitor : top.adjustedScore;
  // A top score of 0.72 against 0.65 leads by only 0.07 and is not confident; with no competitor
  // 0.72 is enough.
  verdict.isConfident = top.adjustedScore >= 0.5 && (!bestCompetitor || verdict.margin >= 0.1);
  const auto group = bestReleaseGroup(top.candidate.releaseGroups, fileAlbum);
  // When no group is chosen, the candidate is returned without a resolved album.
  verdict.candidate = group ? resolving(top.candidate, *group) : top.candidate;
  return verdict;
}

}  // namespace orv::CandidateSelection
