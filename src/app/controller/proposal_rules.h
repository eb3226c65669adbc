#pragma once

#include <map>
#include <optional>
#include <string>

#include "model/tag_diff.h"
#include "model/tag_edits.h"
#include "model/tag_set.h"
#include "musicbrainz/candidate.h"

// The tags a row proposes when the user picks a match that is neither the
// automatic winner nor one that keeps the file's own album, the user's
// compilation override laid over a proposal, and the settling that ends every
// change to a proposal. Pure functions; the review controller calls them on
// the interface thread with the row's fields.
namespace orv::ProposalRules {

// The proposal for `candidate` merged onto the file's tags. Without an
// override the album is the candidate's best release group (the file's album
// steering the choice unless `studioForced`: the candidate was already moved
// to the artist's earliest studio album), and a various-artists compilation
// marks the proposal as one; a mark the landing album does not justify is
// dropped. With an override the compilation mark is the user's.
TagSet proposedTags(const TagSet& current, std::optional<bool> compilationOverride,
                    const Candidate& candidate, bool studioForced);

// The user's compilation override laid over a proposal built for `candidate`:
// absent leaves it as built; true marks it (with the album artist a forced
// compilation gets, when there is one); false removes the mark. An override
// normalises the tags.
TagSet withCompilationOverride(TagSet tags, std::optional<bool> compilationOverride,
                               const Candidate& candidate, const TagSet& current);

struct Settled {
  TagSet proposed;
  TagDiff diff;
};

// A proposal made final: the store genre found for its album filled in for a
// file without a genre of its own, the typed values laid on top (they win over
// every looked-up value), and its difference from the file's tags.
Settled settled(const TagSet& proposed, const TagSet& current,
                const std::map<std::string, std::string>& storeGenres,
                const std::optional<TagEdits>& edits);

}  // namespace orv::ProposalRules
