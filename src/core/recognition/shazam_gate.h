#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "musicbrainz/candidate.h"
#include "recognition/shazam_hint.h"

// The gate that lets a recording be proposed without the user choosing it, on
// the strength of what the recognition service heard: the lead hint's song
// under the recording's credit or an alias, two hints that agree (or a lead
// that is the file's song), a length within 7 s of the file's, the heard
// version, and an album that is more than a DJ mix.
namespace orv::ShazamPrimaryRules {

// The reason of the check on DJ mixes.
inline constexpr std::string_view kDJMixReason = "dj-mix";

// The reason code of the first check that fails, in order: "no-shazam",
// "shazam-disagrees", "one-section", "sections-disagree", "length",
// "version", "dj-mix"; none when the candidate passes. With
// `liveOnFileAlbum` a live take passes the version check for a studio hint.
std::optional<std::string> firstFailure(const Candidate& candidate,
                                        const std::vector<ShazamHint>& hints, double fileDuration,
                                        const std::vector<std::string>& creditAliases,
                                        const std::optional<std::string>& fileTitle,
                                        const std::optional<std::string>& fileArtist,
                                        bool liveOnFileAlbum);

// firstFailure gives none.
bool passes(const Candidate& candidate, const std::vector<ShazamHint>& hints, double fileDuration,
            const std::vector<std::string>& creditAliases,
            const std::optional<std::string>& fileTitle,
            const std::optional<std::string>& fileArtist, bool liveOnFileAlbum);

// The candidate has release groups and each has the secondary type DJ-mix.
bool onlyOnDJMixes(const Candidate& candidate);

}  // namespace orv::ShazamPrimaryRules
