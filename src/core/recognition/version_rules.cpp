/*
 * Gathers the version kinds of a candidate and a hint and compares them whole, so a kind found on
 * one side alone is enough to tell two versions apart.
 */
#include "recognition/version_rules.h"

namespace orv::ShazamPrimaryRules {
namespace {

bool sameKindsAndMix(const VersionKinds& candidateKinds, const VersionKinds& hintKinds,
                     const Candidate& candidate, const ShazamHint& hint) {
  if (candidateKinds != hintKinds) return false;
  // The kinds are equal here, so finding "mix" on the candidate's side covers both.
  if (candidateKinds.contains("mix")) return mixLabel(candidate.title) == mixLabel(hint.title);
  return true;
}

}  // namespace

VersionKinds versionKinds(const Candidate& candidate) {
  VersionKinds kinds = versionKinds(candidate.title);
  kinds.merge(noteKinds(candidate.note));
  return kinds;
}

VersionKinds versionKinds(const ShazamHint& hint) {
  return versionKinds(hint.title);
}

bool isLive(const Candidate& candidate) {
  return versionKinds(candidate).contains("live");
}

bool isLive(const ShazamHint& hint) {
  return versionKinds(hint).contains("live");
}

bool sameVersion(const Candidate& candidate, const ShazamHint& hint) {
  return sameKindsAndMix(versionKinds(candidate), versionKinds(hint), candidate, hint);
}

bool sameVersionApartFromLive(const Candidate& candidate, const ShazamHint& hint) {
  VersionKinds candidateKinds = versionKinds(candidate);
  VersionKinds hintKinds = versionKinds(hint);
  // "live" leaves both local sets before the comparison, so live and mix against mix alone is
  // still decided by the mix labels.
  candidateKinds.erase("live");
  hintKinds.erase("live");
  return sameKindsAndMix(candidateKinds, hintKinds, candidate, hint);
}

}  // namespace orv::ShazamPrimaryRules
