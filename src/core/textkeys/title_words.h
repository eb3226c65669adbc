#pragma once

#include <optional>
#include <set>
#include <string>

namespace orv::ShazamPrimaryRules {

// The word set by which two titles are compared: bracketed parts and a
// featuring tail removed, folded for case, width and diacritics
// (text::keyFold), split at every
// character that is not a letter, mark or number. A title left empty by the
// clean-up falls back to the trimmed title; an absent or blank title gives
// the empty set.
std::set<std::string> titleWords(const std::optional<std::string>& title);

// Two word sets are alike when both are non-empty and the shared words make up
// at least two thirds of the larger set.
bool wordSetsAlike(const std::set<std::string>& a, const std::set<std::string>& b);

// The loose title comparison of the album and track rules: the title word sets
// are alike ("Blue Morning (Live)" and "Blue Morning" are; "Blue" and "Blue
// Morning" are not).
bool titlesAlike(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace orv::ShazamPrimaryRules
