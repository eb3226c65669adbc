#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"
#include "recognition/shazam_hint.h"

// The selections the identification makes among the copies of one song: the
// copies of one live performance, the live take on the file's own live album,
// the copy on the file's own album, the cuts of a studio album by the heard
// artist, and official copies near the file's length. Results keep the copies
// as they came in; "closer to the file" orders by length distance, copies
// without a length last, ties in list order.
namespace orv::ShazamPrimaryRules {

// For a live candidate with a dated note: the copies of the same recording or
// with a performance date that agrees with it (one a prefix of the other).
// Otherwise the copies unchanged.
std::vector<Candidate> samePerformanceCopies(const std::vector<Candidate>& copies,
                                             const Candidate& candidate);

// The heard song's live take within 1 s of the file (and no farther than the
// pick) on an official live album named like the file's album.
std::optional<Candidate> ownLiveAlbumCopy(const std::optional<std::string>& fileAlbum,
                                          const std::vector<Candidate>& copies, double fileDuration,
                                          std::optional<double> pickDuration,
                                          const ShazamHint& hint);

// The hit within 7 s of the file (and no farther than the pick) on a group
// named like the file's album that is no compilation or DJ mix; the closest,
// the first on a tie.
std::optional<Candidate> ownAlbumCopy(const std::optional<std::string>& fileAlbum,
                                      const std::vector<Candidate>& hits, double fileDuration,
                                      std::optional<double> pickDuration);

// The copies within 7 s of the file with the file's whole title, credited to
// the heard artist or the guest in the heard title, in the heard version
// (mix and remix aside, but with its mix label), on a plain studio album;
// closer to the file first.
std::vector<Candidate> albumCutCopies(const std::vector<Candidate>& copies,
                                      const std::optional<std::string>& fileTitle,
                                      const ShazamHint& hint, double fileDuration);

// The guest in a bracketed featuring of a title: "Song (feat. Ann & Bob)"
// gives "Ann & Bob".
std::optional<std::string> featuredCredit(const std::optional<std::string>& title);

// The copies, not excluded, of the heard title and version that are not
// bootleg-only and lie within 14 s of the file; closer to the file first.
// Nothing when the file's length was not measured.
std::vector<Candidate> widerOfficialCopies(const std::vector<Candidate>& copies,
                                           const ShazamHint& hint, double fileDuration,
                                           const std::set<std::string>& excluding);

// The two copies' credited artists share a name, or one of them names none.
bool sameArtist(const Candidate& a, const Candidate& b);

}  // namespace orv::ShazamPrimaryRules
