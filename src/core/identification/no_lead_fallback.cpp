#include "identification/no_lead_fallback.h"

namespace orv::NoLeadFallback {

IdentificationService::ReviewRow row(IdentificationRun& run) {
  std::optional<ShazamHint> hint = run.sampleHint;
  if (!hint && !run.usableHints.empty()) hint = run.usableHints.front();
  return run.rowProposingNothing({}, std::move(hint));
}

}  // namespace orv::NoLeadFallback
