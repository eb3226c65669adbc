// Albums that hold a song only in editions after their first release.

#include <algorithm>

#include "identification/identification_service.h"
#include "identification/lookup_answer.h"
#include "matching/album_choice.h"
#include "recognition/album_homes.h"
#include "recognition/copy_rules.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv {

namespace {

// Each round asks for the editions of at most one album, so this also caps the look-ups for one
// candidate.
constexpr int kMostRounds = 3;

}  // namespace

Candidate IdentificationService::markingLaterEditionAlbums(
    const Candidate& candidate, const std::optional<std::string>& fileAlbum,
    const std::optional<LengthRange>& lengthRange, MusicBrainzSearching& mb, std::stop_token stop) {
  const std::optional<std::string> trimmed = text::trimmedNonEmpty(candidate.title);
  if (!trimmed) return candidate;
  std::string asked = CandidateSelection::searchSeedTitle(*trimmed);
  // The seed title can come out empty; the trimmed title is then asked for instead.
  if (asked.empty()) asked = *trimmed;

  std::vector<ReleaseGroupRef> groups = candidate.releaseGroups;
  // Each round chooses the best album again with the marks made so far. If A and B hold the song
  // only in later editions and C does not, round one marks A, and should B and then C be chosen
  // next, round two marks B and round three stops at C.
  for (int round = 0; round < kMostRounds; ++round) {
    if (stop.stop_requested()) continue;
    const std::optional<ReleaseGroupRef> best =
        CandidateSelection::bestReleaseGroup(groups, fileAlbum);
    if (!best || !best->isPlainAlbum()) break;
    const std::optional<AlbumEditions> editions = answerOr(std::optional<AlbumEditions>{}, [&] {
      return mb.songEditions(best->id, asked, lengthRange);
    });
    // A failed look-up gives no editions and ends the rounds too, leaving this album unmarked.
    if (!editions || !ShazamPrimaryRules::onlyLaterEditions(*editions)) break;
    // `best` is a separate value, so the entry to mark is found again by its id.
    const auto found = std::find_if(groups.begin(), groups.end(),
                                    [&](const ReleaseGroupRef& g) { return g.id == best->id; });
    if (found == groups.end()) break;
    *found = best->markedLaterEditionOnly();
  }
  // Nothing was marked, so the candidate keeps the album it came with.
  if (groups == candidate.releaseGroups) return candidate;

  // The album chosen earlier may be one just marked, so it is dropped and the choice is made anew
  // over the marked groups.
  Candidate marked = ShazamPrimaryRules::withoutChosenAlbum(candidate);
  marked.releaseGroups = std::move(groups);
  const std::optional<ReleaseGroupRef> chosen =
      CandidateSelection::bestReleaseGroup(marked.releaseGroups, fileAlbum);
  return chosen ? CandidateSelection::resolving(marked, *chosen) : marked;
}

}  // namespace orv
