/*
 * Decides whether a release group counts as a studio or soundtrack album, or as a plain EP, from
 * its type, secondary types and flags. The two tests share the helpers above them, where a missing
 * flag reads as false, so only a flag known to be set excludes a group.
 */
#include "matching/candidate_selection.h"

#include "support/text.h"

namespace orv::CandidateSelection {

namespace {

bool isTrue(const std::optional<bool>& flag) {
  return flag.value_or(false);
}

bool kindIs(const ReleaseGroupRef& group, std::string_view kind) {
  // The primary type wins and the other type is read only in its absence; a group with neither
  // matches no kind.
  const auto& k = group.primaryType ? group.primaryType : group.type;
  if (!k) return false;
  const text::FoldOptions caseOnly{.caseInsensitive = true};
  return text::fold(*k, caseOnly) == text::fold(kind, caseOnly);
}

}  // namespace

bool isStudioOrSoundtrackAlbum(const ReleaseGroupRef& group) {
  if (isTrue(group.isBootleg) || isTrue(group.isLaterEditionOnly) || isTrue(group.isLateAlbum)) {
    return false;
  }
  // A group of other artists is refused only without secondary types, so a various-artists
  // soundtrack still passes.
  if (group.secondaryTypes.empty() &&
      (isTrue(group.isVariousArtists) || isTrue(group.isCreditedToOtherArtist))) {
    return false;
  }
  if (!kindIs(group, "Album")) return false;
  const text::FoldOptions caseOnly{.caseInsensitive = true};
  for (const std::string& secondary : group.secondaryTypes) {
    if (text::fold(secondary, caseOnly) != "soundtrack") return false;
  }
  return true;
}

bool isOwnPlainEP(const ReleaseGroupRef& group) {
  return kindIs(group, "EP") && group.secondaryTypes.empty() && !isTrue(group.isBootleg) &&
         !isTrue(group.isLaterEditionOnly) && !isTrue(group.isVariousArtists) &&
         !isTrue(group.isCreditedToOtherArtist);
}

}  // namespace orv::CandidateSelection
