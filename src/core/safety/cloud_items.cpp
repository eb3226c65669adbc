/*
 * Answers every path with a default state, never an absent one.
 */
#include "safety/cloud_items.h"

namespace orv {

std::optional<CloudItems::State> NoCloudItems::state(const std::string&) const {
  return State{};
}

}  // namespace orv
