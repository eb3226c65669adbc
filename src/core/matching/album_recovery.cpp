#include "matching/album_recovery.h"

#include <set>

#include "matching/album_choice.h"
#include "support/text.h"

namespace orv::AlbumRecovery {

CandidateSelection::ScoredCandidate option(const AlbumRef& album, const std::string& title,
                                           const std::string& artist) {
  ReleaseGroupRef group;
  group.id = album.id;
  group.title = ReleaseGroupRef::albumName(album.title);
  group.type = "Album";
  group.primaryType = "Album";
  if (album.isCompilation) group.secondaryTypes = {"Compilation"};
  group.date = album.date;
  group.firstReleaseDate = album.date;

  Candidate candidate;
  candidate.score = 0.0;
  candidate.title = title;
  candidate.artistCredit = artist;
  candidate.artists = {artist};
  candidate.releaseGroups = {group};
  candidate.matchSource = Candidate::MatchSource::musicBrainzText;
  if (const auto chosen =
          CandidateSelection::bestReleaseGroup(candidate.releaseGroups, album.title)) {
    candidate = CandidateSelection::resolving(candidate, *chosen);
  }
  return {.candidate = std::move(candidate), .adjustedScore = 0.0, .keptAlbum = std::nullopt};
}

std::vector<std::string> alternateTitles(
    const std::vector<CandidateSelection::ScoredCandidate>& options, const std::string& title,
    const std::string& artist) {
  std::set<std::string> seen = {normalizeForMatch(title)};
  std::vector<std::string> titles;
  for (const CandidateSelection::ScoredCandidate& o : options) {
    const Candidate& c = o.candidate;
    if (c.matchSource != Candidate::MatchSource::fingerprint) continue;
    const auto optionTitle = text::trimmedNonEmpty(c.title);
    const auto credit = text::trimmedNonEmpty(c.artistCredit);
    if (!optionTitle || !credit || !namesMayMatch(*credit, artist)) continue;
    if (seen.insert(normalizeForMatch(*optionTitle)).second) titles.push_back(*optionTitle);
  }
  return titles;
}

}  // namespace orv::AlbumRecovery
