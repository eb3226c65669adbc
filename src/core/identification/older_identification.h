#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "identification/identification_service.h"
#include "matching/candidate_verdict.h"
#include "model/tag_set.h"
#include "musicbrainz/musicbrainz_searching.h"
#include "recognition/fingerprint.h"
#include "support/task_context.h"

// The identification of a service built without the recognition-first
// stages (the switch off, or the recogniser or the music database missing):
// one hint looked up by ISRC and title, then searches seeded from the file's
// tags or name, then the Discogs slot. Its rows never propose tags and are
// never confident. The composed system never takes this road.
namespace orv::OlderIdentification {

// The row of the older road; never throws. Cancellation (`stop`) is tested
// before each look-up; a cancelled task still gets a row.
IdentificationService::ReviewRow row(const IdentificationService& service, const std::string& url,
                                     const TagSet& current, const Fingerprint& fingerprint,
                                     std::stop_token stop = TaskContext::currentStopToken());

// Options from the file alone: the seed title of the file's tags or name and
// then its retry titles, each searched (25 recordings, the seed's artist)
// until one ranks into options (8, studio albums first). None without a seed
// title; a title met in a cancelled task is not searched; a failed search
// counts as no hits.
std::vector<CandidateSelection::ScoredCandidate> seedSearchOptions(
    const std::string& url, const TagSet& current, MusicBrainzSearching& mb,
    std::stop_token stop = TaskContext::currentStopToken());

}  // namespace orv::OlderIdentification
