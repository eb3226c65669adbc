#pragma once

#include "identification/identification_run.h"
#include "identification/identification_service.h"

// The no-lead fallback of the recognition-first identification: entered
// without a lead hint (or cancelled at stage 1) and when the final stages
// leave no option. Searches seeded from the file's tags or name, then the
// Discogs slot when one is filled.
namespace orv::NoLeadFallback {

// Seeds a title (and artist) from the file's tags, else its file name, and
// asks IdentificationService::seedOptions with the seed title and then its
// retry forms until one gives options, which go through the file-album copy
// first. With none, the Discogs slot's search (8, its failure as nothing)
// ranks the options when a service fills the slot. The row proposes nothing
// and carries the sample hint, else the first usable hint. Without a seed
// title, or once cancelled, the row has no options. Writes a bound reason
// box's reason: "no-shazam" without usable hints, else "no-options" unless it
// holds one.
IdentificationService::ReviewRow row(IdentificationRun& run);

}  // namespace orv::NoLeadFallback
