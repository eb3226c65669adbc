#pragma once

#include <algorithm>
#include <string_view>

#include "musicbrainz/candidate.h"
#include "textkeys/ascii_text.h"

// The secondary-type tests of release groups that the recognition rules
// share; kinds compare without regard to letter case.
namespace orv::ShazamPrimaryRules {

inline bool hasSecondaryType(const ReleaseGroupRef& group, std::string_view type) {
  return std::any_of(group.secondaryTypes.begin(), group.secondaryTypes.end(),
                     [&](const std::string& t) { return AsciiText::equalsIgnoringCase(t, type); });
}

// A compilation or DJ mix: no home of the artist's own.
inline bool isCompilationOrDJMix(const ReleaseGroupRef& group) {
  return hasSecondaryType(group, "Compilation") || hasSecondaryType(group, "DJ-mix");
}

// An official live album of the artist: secondary type Live, no compilation
// or DJ mix, no bootleg.
inline bool isLiveHome(const ReleaseGroupRef& group) {
  return hasSecondaryType(group, "Live") && !isCompilationOrDJMix(group) && group.isBootleg != true;
}

}  // namespace orv::ShazamPrimaryRules
