/*
 * Runs a candidate through a chain of checks that stops at the first failure; passes reduces the
 * same chain to yes or no. The lead hint is chosen once by leadSection, and the song and version
 * checks compare the candidate with it. The order of the checks decides which code a candidate
 * with several failures gets.
 */
#include "recognition/shazam_gate.h"

#include <algorithm>
#include <cmath>

#include "recognition/artist_comparisons.h"
#include "recognition/group_kinds.h"
#include "recognition/hint_rules.h"
#include "recognition/version_rules.h"

namespace orv::ShazamPrimaryRules {
namespace {

constexpr double kGateLengthTolerance = 7.0;

bool leadIsTheCandidatesSong(const Candidate& candidate, const ShazamHint& lead,
                             const std::vector<std::string>& creditAliases) {
  // An alias replaces only the artist; the candidate's title stays in the comparison.
  if (sameSong(lead.title, lead.artist, candidate.title, candidate.artistCredit)) return true;
  return std::any_of(creditAliases.begin(), creditAliases.end(), [&](const std::string& alias) {
    return sameSong(lead.title, lead.artist, candidate.title, alias);
  });
}

bool lengthFits(const Candidate& candidate, double fileDuration) {
  // An unknown or zero length on either side is a misfit, so the gate then fails instead of
  // skipping the check.
  return candidate.recordingDuration && *candidate.recordingDuration > 0 && fileDuration > 0 &&
         std::abs(*candidate.recordingDuration - fileDuration) <= kGateLengthTolerance;
}

}  // namespace

std::optional<std::string> firstFailure(const Candidate& candidate,
                                        const std::vector<ShazamHint>& hints, double fileDuration,
                                        const std::vector<std::string>& creditAliases,
                                        const std::optional<std::string>& fileTitle,
                                        const std::optional<std::string>& fileArtist,
                                        bool liveOnFileAlbum) {
  const std::optional<ShazamHint> lead = leadSection(hints, fileTitle, fileArtist);
  if (!lead) return "no-shazam";
  if (!leadIsTheCandidatesSong(candidate, *lead, creditAliases)) return "shazam-disagrees";
  // A single window never passes, however well it matches.
  if (hints.size() < 2) return "one-section";
  // Hints that disagree are still accepted when the file's tags name the lead's song.
  if (!sectionsAgree(hints) && !sameSong(fileTitle, fileArtist, lead->title, lead->artist)) {
    return "sections-disagree";
  }
  if (!lengthFits(candidate, fileDuration)) return "length";
  if (!sameVersion(candidate, *lead) &&
      !(liveOnFileAlbum && sameVersionApartFromLive(candidate, *lead))) {
    return "version";
  }
  if (onlyOnDJMixes(candidate)) return std::string(kDJMixReason);
  return std::nullopt;
}

bool passes(const Candidate& candidate, const std::vector<ShazamHint>& hints, double fileDuration,
            const std::vector<std::string>& creditAliases,
            const std::optional<std::string>& fileTitle,
            const std::optional<std::string>& fileArtist, bool liveOnFileAlbum) {
  return !firstFailure(candidate, hints, fileDuration, creditAliases, fileTitle, fileArtist,
                       liveOnFileAlbum);
}

bool onlyOnDJMixes(const Candidate& candidate) {
  // all_of is true for an empty list, so without the first test a candidate with no release groups
  // would count as a DJ mix.
  return !candidate.releaseGroups.empty() &&
         std::all_of(candidate.releaseGroups.begin(), candidate.releaseGroups.end(),
                     [](const ReleaseGroupRef& g) { return hasSecondaryType(g, "DJ-mix"); });
}

}  // namespace orv::ShazamPrimaryRules
