/*
 * Answers no row for any run and leaves it untouched.
 */
#include "identification/final_stages.h"

namespace orv::FinalStages {

std::optional<IdentificationService::ReviewRow> row(IdentificationRun&) {
  return std::nullopt;
}

}  // namespace orv::FinalStages
