/*
 * Filters, joins and describes lists of song copies for the identification stages. The copy tests
 * build on one another: the length check comes first, then the version or song comparison, and the
 * list filters apply these tests to each copy in turn. Nothing here changes the run, so a result
 * reflects the pick, lead hint and album-cut copy set at the time of the call.
 */
#include "identification/copy_filters.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "matching/ranked_options.h"
#include "recognition/artist_comparisons.h"
#include "recognition/copy_finders.h"
#include "recognition/copy_rules.h"
#include "recognition/title_comparisons.h"
#include "recognition/version_rules.h"
#include "support/numbers.h"

namespace orv::CopyFilters {

namespace {

// The limit is inclusive: for a file of 200 s, copies from 193 s to 207 s pass and one of 207.5 s
// does not.
constexpr double kLengthSeconds = 7.0;

template <class Keep>
std::vector<Candidate> keeping(const std::vector<Candidate>& copies, Keep keep) {
  std::vector<Candidate> kept;
  std::copy_if(copies.begin(), copies.end(), std::back_inserter(kept), keep);
  return kept;
}

// The album-copy test without the version test.
bool isSameSong(const Candidate& copy, const Candidate& pick, double fileDuration) {
  // All four tests must hold. The whole-title comparison is an extra demand on top of the song
  // comparison, and the artist test works on the candidates themselves rather than on their credit
  // texts.
  return withinFileLength(copy, fileDuration) &&
         ShazamPrimaryRules::sameSong(copy.title, copy.artistCredit, pick.title,
                                      pick.artistCredit) &&
         ShazamPrimaryRules::sameWholeTitle(copy.title, pick.title) &&
         ShazamPrimaryRules::sameArtist(copy, pick);
}

}  // namespace

bool holdsRecording(const std::vector<Candidate>& list, const Candidate& candidate) {
  return std::any_of(list.begin(), list.end(),
                     [&](const Candidate& c) { return c.recordingID == candidate.recordingID; });
}

bool holdsRecording(const Options& options, const Candidate& candidate) {
  return std::any_of(options.begin(), options.end(),
                     [&](const CandidateSelection::ScoredCandidate& o) {
                       return o.candidate.recordingID == candidate.recordingID;
                     });
}

bool withinFileLength(const Candidate& copy, double fileDuration) {
  // A missing length becomes 0 and then fails the test for being above 0, so an unknown length
  // never counts as a match, not even against an unknown file length.
  const double length = copy.recordingDuration.value_or(0);
  return length > 0 && fileDuration > 0 && std::abs(length - fileDuration) <= kLengthSeconds;
}

std::vector<Candidate> sameCopies(const IdentificationRun& run,
                                  const std::vector<Candidate>& copies) {
  // The filter below dereferences the hint for each copy, so this return has to come first.
  if (!run.leadHint) return {};
  return keeping(copies, [&](const Candidate& c) {
    return withinFileLength(c, run.fileDuration()) &&
           ShazamPrimaryRules::sameVersion(c, *run.leadHint);
  });
}

bool isAlbumCopy(const IdentificationRun& run, const Candidate& copy) {
  // Both values are dereferenced below. The list filter for the same song needs only the pick, so
  // it can still give copies when there is no lead hint.
  if (!run.pick || !run.leadHint) return false;
  return withinFileLength(copy, run.fileDuration()) &&
         ShazamPrimaryRules::sameVersion(copy, *run.leadHint) &&
         isSameSong(copy, *run.pick, run.fileDuration());
}

std::vector<Candidate> sameSong(const IdentificationRun& run,
                                const std::vector<Candidate>& copies) {
  if (!run.pick) return {};
  return keeping(copies,
                 [&](const Candidate& c) { return isSameSong(c, *run.pick, run.fileDuration()); });
}

Candidate rowRecording(const IdentificationRun& run, const Candidate& candidate) {
  // Once an album-cut copy exists it replaces whatever candidate was passed in, so callers cannot
  // assume the result has the candidate's recording id.
  if (run.albumCutCopy) return ShazamPrimaryRules::scored(*run.albumCutCopy, true);
  return candidate;
}

std::vector<ReleaseGroupRef> releaseGroups(const std::vector<Candidate>& copies) {
  std::vector<ReleaseGroupRef> groups;
  for (const Candidate& c : copies) {
    groups.insert(groups.end(), c.releaseGroups.begin(), c.releaseGroups.end());
  }
  return groups;
}

Options oneOptionPerCopy(const IdentificationRun& run, const std::vector<Candidate>& copies) {
  Options options;
  for (const Candidate& c : copies) {
    // Each copy is ranked in a call of its own, so copies do not compete with each other. The 8
    // goes to each call and does not bound the joined list.
    const Options one = MusicBrainzSelection::rankedOptions({c}, 8, run.current.album, true);
    options.insert(options.end(), one.begin(), one.end());
  }
  return options;
}

std::string description(const Candidate& candidate) {
  return candidate.artistCredit.value_or("-") + " - " + candidate.title.value_or("-");
}

std::string lengthDescription(const Candidate& candidate) {
  std::string length = numbers::format(candidate.recordingDuration.value_or(0));
  // Text made only of digits and minus signs has no fractional part yet: "212" becomes "212.0".
  // "212.45" contains a point and stays as it is, as does text with an exponent.
  if (length.find_first_not_of("-0123456789") == std::string::npos) length += ".0";
  return candidate.recordingID + " " + length;
}

bool notYetListed(const Options& listed, const CandidateSelection::ScoredCandidate& option) {
  return !holdsRecording(listed, option.candidate);
}

// Removes by recording id, so several options that place the same recording on different albums
// all go together.
Options otherRecordings(const Options& options, const Candidate& candidate) {
  Options others;
  std::copy_if(options.begin(), options.end(), std::back_inserter(others),
               [&](const CandidateSelection::ScoredCandidate& o) {
                 return o.candidate.recordingID != candidate.recordingID;
               });
  return others;
}

}  // namespace orv::CopyFilters
