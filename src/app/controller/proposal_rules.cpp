#include "controller/proposal_rules.h"

#include "albums/candidate_tag_merge.h"
#include "albums/compilation_detection.h"
#include "matching/album_choice.h"
#include "pipeline/genre_fill.h"
#include "textkeys/artwork_text_keys.h"

namespace orv::ProposalRules {

TagSet proposedTags(const TagSet& current, std::optional<bool> compilationOverride,
                    const Candidate& candidate, bool studioForced) {
  std::optional<ReleaseGroupRef> chosen;
  CompilationDetection::Decision decision;
  if (!compilationOverride) {
    const std::optional<std::string> albumHint = studioForced ? std::nullopt : current.album;
    chosen = CandidateSelection::bestReleaseGroup(candidate.releaseGroups, albumHint);
    const bool variousCredit = ArtworkSource::artistFoldKey(candidate.artistCredit) ==
                               CompilationDetection::kVariousArtistsKey;
    if (CompilationDetection::isVariousArtistsCompilation(chosen) ||
        (CompilationDetection::isCompilationReleaseGroup(chosen) && variousCredit)) {
      // The album artist of a compilation: "Various Artists" for a various
      // credit, none over the file's own album artist, else the first credited
      // artist; the same rule as a compilation the user forces.
      decision = CompilationDetection::forcedCompilation(candidate.artistCredit, candidate.artists,
                                                         current.albumArtist);
    }
  }

  TagSet merged = CandidateToTagSet::merge(candidate, current, decision, true);
  if (CompilationDetection::clearsFileMark(merged.album, chosen, candidate.artistCredit)) {
    merged.compilation.reset();
  }
  if (!compilationOverride) return merged;
  return withCompilationOverride(std::move(merged), compilationOverride, candidate, current);
}

TagSet withCompilationOverride(TagSet tags, std::optional<bool> compilationOverride,
                               const Candidate& candidate, const TagSet& current) {
  if (!compilationOverride) return tags;
  if (*compilationOverride) {
    tags.compilation = true;
    const CompilationDetection::Decision forced = CompilationDetection::forcedCompilation(
        candidate.artistCredit, candidate.artists, current.albumArtist);
    if (auto albumArtist = TagNormalization::trimmedNonEmpty(forced.albumArtist)) {
      tags.albumArtist = std::move(albumArtist);
    }
  } else {
    tags.compilation.reset();
  }
  return TagNormalization::normalized(tags);
}

Settled settled(const TagSet& proposed, const TagSet& current,
                const std::map<std::string, std::string>& storeGenres,
                const std::optional<TagEdits>& edits) {
  Settled out;
  out.proposed = GenreFill::settled(proposed, current, storeGenres);
  if (edits) out.proposed = edits->applying(out.proposed);
  out.diff = TagDiff::between(current, out.proposed);
  return out;
}

}  // namespace orv::ProposalRules
