#pragma once

#include "identification/identification_run.h"
#include "identification/identification_service.h"

// The no-lead fallback of the recognition-first identification: searches
// seeded from the file's tags or name (IdentificationService::seedOptions),
// then the Discogs slot. See ShazamPrimaryStages::noLeadFallback for when it
// is entered.
namespace orv::NoLeadFallback {

// Not built yet: answers the fallback's empty row (no options; the sample
// hint, else the first usable hint).
IdentificationService::ReviewRow row(IdentificationRun& run);

}  // namespace orv::NoLeadFallback
