#pragma once

#include <optional>
#include <string>
#include <vector>

#include "matching/candidate_verdict.h"
#include "musicbrainz/candidate.h"
#include "recognition/shazam_hint.h"

// The order of the options of a row that goes to review, and the tests that
// tell the identification to search further. Moving an option to the front
// keeps the others in their order. `heard` holds the candidates the
// recognition-led searches found (only their recording ids count); the file's
// tags and measured length (0 or less: not measured) are its own.
namespace orv::ShazamPrimaryRules {

using Options = std::vector<CandidateSelection::ScoredCandidate>;

// Up to three credited artists of the candidate that the hint's artist does
// not name, to look up as possible aliases, when the titles agree but the
// song test fails on the artists.
std::vector<std::string> aliasQuestions(const Candidate& candidate, const ShazamHint& hint);

// For a live hint: the heard live takes on official live albums first, unless
// one already leads or another option sits on the file's album.
Options heardLiveTakeFirst(const Options& options, const std::vector<Candidate>& heard,
                           const ShazamHint& hint, const std::optional<std::string>& fileAlbum);

// No option is an official copy of the heard title and version (while the
// file, when tagged, is the heard song in the heard version).
bool needsWiderOfficialCopy(const Options& options, const ShazamHint& hint,
                            const std::optional<std::string>& fileTitle,
                            const std::optional<std::string>& fileArtist);

// The first heard copy of the file's song on the file's album moved to the
// front, unless the first option is already the file's song.
Options heardFileSongFirst(const Options& options, const std::vector<Candidate>& heard,
                           const std::optional<std::string>& fileTitle,
                           const std::optional<std::string>& fileArtist,
                           const std::optional<std::string>& fileAlbum);

// The first option is more than 7 s off the measured file.
bool leadsAnotherLength(const Options& options, double fileDuration);

// When the first option leads with another length: the closest copy on the
// file's album (isFileAlbumCopy) moved to the front.
Options fileAlbumCopyFirst(const Options& options, const std::optional<std::string>& fileTitle,
                           const std::optional<std::string>& fileArtist,
                           const std::optional<std::string>& fileAlbum, double fileDuration);

// The first option, away from the file's album, is a DJ mix or bootleg, a
// numbered sequel, or a version that neither the file's title nor any hint
// names.
bool leadsAnotherVersion(const Options& options, const std::optional<std::string>& fileTitle,
                         const std::optional<std::string>& fileAlbum,
                         const std::vector<ShazamHint>& hints);

// When the first option leads with another version: the closest copy of the
// file's version on the file's album moved to the front; not when the first
// option's length fits the measured file (7 s) and the copy's lies more than
// 20 s from it.
Options fileAlbumVersionFirst(const Options& options, const std::optional<std::string>& fileTitle,
                              const std::optional<std::string>& fileArtist,
                              const std::optional<std::string>& fileAlbum, double fileDuration,
                              const std::vector<ShazamHint>& hints);

// The candidate is the file's version of the song on the file's album (no
// bootleg), as the file's own song or as a song a hint heard by the file's
// artist. No length test.
bool isFileAlbumVersionCopy(const Candidate& candidate, const std::optional<std::string>& fileTitle,
                            const std::optional<std::string>& fileArtist,
                            const std::optional<std::string>& fileAlbum,
                            const std::vector<ShazamHint>& hints);

}  // namespace orv::ShazamPrimaryRules
