#pragma once

#include <optional>
#include <set>
#include <string>

namespace orv::ShazamPrimaryRules {

// The word set by which two titles are compared: bracketed parts and a
// featuring tail removed, folded for case and diacritics, split at every
// character that is not a letter or a digit. A title left empty by the
// clean-up falls back to the trimmed title; an absent or blank title gives
// the empty set.
std::set<std::string> titleWords(const std::optional<std::string>& title);

}  // namespace orv::ShazamPrimaryRules
