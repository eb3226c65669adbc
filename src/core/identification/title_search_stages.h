#pragma once

#include "identification/identification_run.h"

// Stages 4 and 5 of the recognition-first identification: the title copies of
// the first title search, the alias question and its second search, the
// completed copies and the pick. See ShazamPrimaryStages::titleSearch for
// what they receive and leave.
namespace orv::TitleSearchStages {

// Not built yet: leaves the run as it comes (no title copies, no pick), so
// that the song ends in a row that proposes nothing.
void run(IdentificationRun& run);

}  // namespace orv::TitleSearchStages
