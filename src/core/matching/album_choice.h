#pragma once

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"

// Which album (release group) names a recording: a preference rank per group,
// the default rule (best rank, then earliest date, then list order) and the
// exceptions driven by the file's own album name (the hint) and by the
// artist's own EPs. Pure functions; the result is always one of the given
// groups, never a changed copy.
namespace orv::CandidateSelection {

// 0 a plain own album; 1 an own album with other secondary types (soundtrack);
// 2 late, compilation-like, live, remix, various artists or another artist's
// album; 3 an EP or single; 4 a later-edition-only or unknown kind; 5 bootleg.
int releaseGroupRank(const ReleaseGroupRef& group);

// The best-ranked group, then the earliest date (undated last), then the first
// listed. Absent for an empty list.
std::optional<ReleaseGroupRef> bestByDefaultRule(const std::vector<ReleaseGroupRef>& groups);

// The groups whose title key equals the name's key, contains it or lies inside
// it, in list order; none for a name whose key is empty.
std::vector<ReleaseGroupRef> groupsLooselyNamed(const std::optional<std::string>& name,
                                                const std::vector<ReleaseGroupRef>& groups);

// The loosely named groups that the name names exactly, or all loosely named
// groups when none does.
std::vector<ReleaseGroupRef> groupsNamed(const std::optional<std::string>& name,
                                         const std::vector<ReleaseGroupRef>& groups);

// The artist's own EP to prefer over the chosen group: for a single, an EP from
// no later than about a year after it; for a rank-2 group, an earlier EP.
std::optional<ReleaseGroupRef> ownEarlierEP(const std::vector<ReleaseGroupRef>& groups,
                                            const ReleaseGroupRef& before);

// An album of the artist's own, plain or with only the Soundtrack secondary
// type: not bootleg, later-edition-only or late; without secondary types also
// neither various artists nor credited to another artist.
bool isStudioOrSoundtrackAlbum(const ReleaseGroupRef& group);

// The artist's own plain EP: kind EP, no secondary types, not bootleg,
// later-edition-only, various artists or credited to another artist.
bool isOwnPlainEP(const ReleaseGroupRef& group);

// The album to name for a recording released on `groups`, given the album the
// file already carries. Absent only for an empty list.
std::optional<ReleaseGroupRef> bestReleaseGroup(const std::vector<ReleaseGroupRef>& groups,
                                                const std::optional<std::string>& albumHint);

// The earliest plain album of the artist, the first on equal dates.
std::optional<ReleaseGroupRef> preferredStudioReleaseGroup(
    const std::vector<ReleaseGroupRef>& groups);

// The candidate filed under `group`: the group's title, id, kind and own first
// release date copied in, released lengths emptied, everything else kept.
Candidate resolving(const Candidate& candidate, const ReleaseGroupRef& group);

// Whether a resolved candidate offers the artist's original studio album
// besides the album it was resolved to.
bool offersOriginalAlbum(const Candidate& candidate);

}  // namespace orv::CandidateSelection
