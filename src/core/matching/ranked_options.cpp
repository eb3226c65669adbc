/*
 * Turns scored candidates into the list of options offered for a song, each resolved to the album
 * that suits the file's album. The plain path sorts by score, cuts to the limit and resolves what
 * is left. The studio path merges duplicates and resolves every candidate first, because its order
 * depends on the album chosen, then sorts, filters and cuts. Both leave the source's score as it
 * is, without the adjustments of the confident verdict.
 */
#include "matching/ranked_options.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "matching/album_choice.h"
#include "matching/album_menu.h"
#include "matching/candidate_scoring.h"

namespace orv {
namespace {

using CandidateSelection::ScoredCandidate;

struct Resolved {
  ScoredCandidate option;
  std::optional<ReleaseGroupRef> group;
};

// The group is handed back beside the option so that the caller can test its type. Without a group
// the candidate stays as it came.
Resolved resolved(const Candidate& c, const std::optional<std::string>& fileAlbum) {
  const std::optional<ReleaseGroupRef> group =
      CandidateSelection::bestReleaseGroup(c.releaseGroups, fileAlbum);
  const Candidate candidate = group ? CandidateSelection::resolving(c, *group) : c;
  return {ScoredCandidate{candidate, c.score, std::nullopt}, group};
}

bool hasISRC(const Candidate& c) {
  return !c.isrcs.empty();
}

bool hasCredit(const Candidate& c) {
  return c.artistCredit.has_value();
}

// Stable: higher score first; on equal scores a candidate with an ISRC (when
// `byISRC`), then one with a credit, comes first.
std::vector<Candidate> byScore(std::vector<Candidate> candidates, bool byISRC) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const Candidate& a, const Candidate& b) {
                     if (a.score != b.score) return a.score > b.score;
                     if (byISRC && hasISRC(a) != hasISRC(b)) return hasISRC(a);
                     return hasCredit(a) && !hasCredit(b);
                   });
  return candidates;
}

// The limit must not be negative, since the cast would turn it into a huge count; both callers
// return early below 1.
std::vector<ScoredCandidate> firstResolved(const std::vector<Candidate>& sorted, int limit,
                                           const std::optional<std::string>& fileAlbum) {
  std::vector<ScoredCandidate> options;
  for (std::size_t i = 0; i < sorted.size() && i < static_cast<std::size_t>(limit); ++i) {
    options.push_back(resolved(sorted[i], fileAlbum).option);
  }
  return options;
}

// The sort keys of one candidate, worked out once before sorting so that the comparisons only read
// them.
struct StudioEntry {
  ScoredCandidate cand;
  bool studio = false;
  double distance = 0;  // from the file's length; infinite when unknown
  bool isrc = false;
  bool artist = false;
};

// Copies whose length lies further from the file's are another take or edit.
constexpr double kLengthTolerance = 7.0;

// How far the recording's length lies from the file's: infinitely far when
// either is unknown.
double distanceFrom(const Candidate& c, double fileDuration) {
  // Written as a negated "greater than" so that a NaN length counts as unknown too.
  if (!(fileDuration > 0) || !c.recordingDuration || !(*c.recordingDuration > 0)) {
    return std::numeric_limits<double>::infinity();
  }
  return std::fabs(*c.recordingDuration - fileDuration);
}

}  // namespace

// Steps of 5 percent, so that close scores tie and later tests decide: 0.87 and 0.85 both give 17,
// 0.84 gives 16. From 95 percent up everything is 20, and 19 is never returned. Fixed steps also
// keep the sort order consistent, which a "nearly equal" comparison would not.
int MusicBrainzSelection::scoreBucket(double score) {
  const double percent = std::round(score * 100);  // halves away from zero
  // Tested before the cast, which is undefined for such values: positive infinity gives 20, NaN
  // and negative infinity give 0.
  if (!std::isfinite(percent)) return percent > 0 ? 20 : 0;
  if (percent >= 95) return 20;
  return static_cast<int>(percent / 5);
}

std::vector<ScoredCandidate> MusicBrainzSelection::rankedOptions(
    const std::vector<Candidate>& candidates, int limit,
    const std::optional<std::string>& fileAlbum, bool preferStudioAlbum, double fileDuration) {
  if (limit < 1) return {};
  if (!preferStudioAlbum) return firstResolved(byScore(candidates, true), limit, fileAlbum);

  const bool measured = fileDuration > 0;
  std::vector<StudioEntry> entries;
  for (const Candidate& c : CandidateSelection::dedupeByRecording(candidates)) {
    Resolved r = resolved(c, fileAlbum);
    const double distance = distanceFrom(c, fileDuration);
    // A studio album does not lift a copy whose known length is off the file's.
    const bool farOff =
        measured && c.recordingDuration && *c.recordingDuration > 0 && distance > kLengthTolerance;
    // An unknown length on either side does not count as far off, so such a copy keeps its studio
    // place.
    const bool studio = r.group && r.group->isPlainAlbum() && !farOff;
    entries.push_back({std::move(r.option), studio, distance, hasISRC(c), hasCredit(c)});
  }
  std::stable_sort(entries.begin(), entries.end(), [&](const StudioEntry& a, const StudioEntry& b) {
    // The album outranks the score: a studio entry in bucket 10 comes before another entry in
    // bucket 20.
    if (a.studio != b.studio) return a.studio;
    const int bucketA = scoreBucket(a.cand.adjustedScore);
    const int bucketB = scoreBucket(b.cand.adjustedScore);
    if (bucketA != bucketB) return bucketA > bucketB;
    // A known length beats an unknown one, which is infinitely far; two unknown ones are equal and
    // fall through to the ISRC test.
    if (measured && a.distance != b.distance) return a.distance < b.distance;
    if (a.isrc != b.isrc) return a.isrc;
    return a.artist && !b.artist;
  });
  std::vector<ScoredCandidate> sorted;
  for (StudioEntry& e : entries) sorted.push_back(std::move(e.cand));
  std::vector<ScoredCandidate> options = AlbumMenu::pickable(sorted);
  // Cut only after the menu filter, so the limit counts the options that it returns.
  if (options.size() > static_cast<std::size_t>(limit))
    options.resize(static_cast<std::size_t>(limit));
  return options;
}

// Neither ISRCs nor the file's length play a part here, and duplicates are not merged.
std::vector<ScoredCandidate> DiscogsSelection::rankedOptions(
    const std::vector<Candidate>& candidates, int limit,
    const std::optional<std::string>& fileAlbum) {
  if (limit < 1) return {};
  return firstResolved(byScore(candidates, false), limit, fileAlbum);
}

}  // namespace orv
