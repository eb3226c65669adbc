/*
 * Builds the three answers; the constructor is private, so an error is present exactly when the
 * kind is warn or refuse.
 */
#include "safety/preflight_decision.h"

namespace orv {

PreflightDecision PreflightDecision::warn(OrvellionError error) {
  return PreflightDecision(Kind::warn, std::move(error));
}

PreflightDecision PreflightDecision::refuse(OrvellionError error) {
  return PreflightDecision(Kind::refuse, std::move(error));
}

PreflightDecision PreflightDecision::proceed() {
  return PreflightDecision(Kind::proceed, {});
}

}  // namespace orv
