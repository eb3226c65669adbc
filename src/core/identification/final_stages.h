#pragma once

#include <optional>

#include "identification/identification_run.h"
#include "identification/identification_service.h"

// Stages 12 to 15 of the recognition-first identification: the alias
// questions and the confidence gate with the confident row, then the
// file-artist copies, the wider official copy, the option order and the last
// row. See ShazamPrimaryStages::finalStages for what they receive and answer.
namespace orv::FinalStages {

// Not built yet: answers no row, as when no option is left at stage 15.
std::optional<IdentificationService::ReviewRow> row(IdentificationRun& run);

}  // namespace orv::FinalStages
