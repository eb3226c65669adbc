/*
 * Chooses which release group names a recording. Groups are ordered by rank and date key,
 * bestByDefaultRule picks by that order, and bestReleaseGroup then tries a fixed series of
 * exceptions on filtered subsets of the same list, where the first that applies wins. Titles and
 * the album hint are compared only through their norm keys. The last functions file a candidate
 * under a group and tell whether an original studio album can be offered instead. Selected groups
 * are returned as copies.
 */
#include "matching/album_choice.h"

#include <array>
#include <string_view>

#include "textkeys/ascii_text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::CandidateSelection {

namespace {

using Groups = std::vector<ReleaseGroupRef>;

// An absent flag counts as false, so missing information never demotes a group.
bool isTrue(const std::optional<bool>& flag) {
  return flag.value_or(false);
}

// The primary type wins and `type` is only the fallback. The result refers into `group`, which
// must outlive it.
const std::optional<std::string>& kindOf(const ReleaseGroupRef& group) {
  return group.primaryType ? group.primaryType : group.type;
}

bool kindIs(const ReleaseGroupRef& group, std::string_view kind) {
  const auto& k = kindOf(group);
  return k && AsciiText::equalsIgnoringCase(*k, kind);
}

double dateKey(const ReleaseGroupRef& group) {
  return dateSortKey(group.date);
}

// Keeps list order, which bestByDefaultRule relies on to settle ties.
template <typename Keep>
Groups filtered(const Groups& groups, Keep keep) {
  Groups out;
  for (const ReleaseGroupRef& g : groups) {
    if (keep(g)) out.push_back(g);
  }
  return out;
}

// An empty hint key names nothing; without the first test it would equal any title whose key is
// also empty.
bool namedBy(const ReleaseGroupRef& group, const std::string& hintKey) {
  return !hintKey.empty() && norm(group.title) == hintKey;
}

// The EPs that may stand in for a chosen single or rank-2 group: the artist's
// own, dated, without secondary types.
bool passesEPFilter(const ReleaseGroupRef& g) {
  // Same conditions as isOwnPlainEP plus a known date, since the callers compare dates.
  return kindIs(g, "EP") && g.secondaryTypes.empty() && g.date && !isTrue(g.isVariousArtists) &&
         !isTrue(g.isBootleg) && !isTrue(g.isLaterEditionOnly) &&
         !isTrue(g.isCreditedToOtherArtist);
}

}  // namespace

// The order of the tests matters: bootleg outweighs the rest, and the late flag is read before the
// kind, so a late EP ranks 2 and not 3.
int releaseGroupRank(const ReleaseGroupRef& group) {
  if (isTrue(group.isBootleg)) return 5;
  if (isTrue(group.isLaterEditionOnly)) return 4;
  if (isTrue(group.isLateAlbum)) return 2;
  const auto& kind = kindOf(group);
  if (kind && (AsciiText::equalsIgnoringCase(*kind, "ep") ||
               AsciiText::equalsIgnoringCase(*kind, "single"))) {
    return 3;
  }
  if (!kind || !AsciiText::equalsIgnoringCase(*kind, "album")) return 4;
  if (group.secondaryTypes.empty()) {
    // The credit flags are read only without secondary types; a various-artists soundtrack album
    // therefore stays at rank 1.
    return isTrue(group.isCreditedToOtherArtist) || isTrue(group.isVariousArtists) ? 2 : 0;
  }
  static constexpr std::array<std::string_view, 5> kCompilationLike = {
      "compilation", "dj-mix", "mixtape/street", "live", "remix"};
  // One compilation-like type is enough: Soundtrack alone gives 1, Soundtrack with Live gives 2.
  for (const std::string& secondary : group.secondaryTypes) {
    const std::string lower = AsciiText::lowercased(secondary);
    for (std::string_view kindWord : kCompilationLike) {
      if (lower == kindWord) return 2;
    }
  }
  return 1;
}

std::optional<ReleaseGroupRef> bestByDefaultRule(const Groups& groups) {
  const ReleaseGroupRef* best = nullptr;
  int bestRank = 0;
  double bestKey = 0;
  for (const ReleaseGroupRef& g : groups) {
    const int rank = releaseGroupRank(g);
    const double key = dateKey(g);
    // Strict comparisons keep the first listed group when rank and date are equal.
    if (best == nullptr || rank < bestRank || (rank == bestRank && key < bestKey)) {
      best = &g;
      bestRank = rank;
      bestKey = key;
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

Groups groupsLooselyNamed(const std::optional<std::string>& name, const Groups& groups) {
  const std::string wanted = norm(name);
  if (wanted.empty()) return {};
  return filtered(groups, [&](const ReleaseGroupRef& g) {
    const std::string title = norm(g.title);
    // Containment works both ways: the key "blue" meets "blue sky", and "blue sky" meets "blue".
    // Titles with an empty key are dropped because an empty string is found in every name.
    return !title.empty() &&
           (title.find(wanted) != std::string::npos || wanted.find(title) != std::string::npos);
  });
}

Groups groupsNamed(const std::optional<std::string>& name, const Groups& groups) {
  const Groups loose = groupsLooselyNamed(name, groups);
  const std::string wanted = norm(name);
  Groups exact = filtered(loose, [&](const ReleaseGroupRef& g) { return namedBy(g, wanted); });
  return exact.empty() ? loose : exact;
}

std::optional<ReleaseGroupRef> ownEarlierEP(const Groups& groups, const ReleaseGroupRef& before) {
  const int rank = releaseGroupRank(before);
  const double beforeKey = dateKey(before);
  if (rank == 3) {
    if (!kindIs(before, "Single") || !before.date) return std::nullopt;
    // An EP that followed the single within about a year still counts.
    return bestByDefaultRule(filtered(groups, [&](const ReleaseGroupRef& g) {
      return passesEPFilter(g) && dateKey(g) <= beforeKey + 10000;
    }));
  }
  if (rank == 2) {
    return bestByDefaultRule(filtered(groups, [&](const ReleaseGroupRef& g) {
      // Strictly earlier, unlike the single case above: an EP with the same date key does not
      // replace the group.
      return passesEPFilter(g) && dateKey(g) < beforeKey;
    }));
  }
  return std::nullopt;
}

bool isStudioOrSoundtrackAlbum(const ReleaseGroupRef& group) {
  if (isTrue(group.isBootleg) || isTrue(group.isLaterEditionOnly) || isTrue(group.isLateAlbum)) {
    return false;
  }
  // Bars foreign credits only for albums without secondary types. A various-artists soundtrack
  // passes here, so bestReleaseGroup tests that flag itself.
  if (group.secondaryTypes.empty() &&
      (isTrue(group.isVariousArtists) || isTrue(group.isCreditedToOtherArtist))) {
    return false;
  }
  if (!kindIs(group, "Album")) return false;
  // An empty list passes, which lets plain albums through; one type other than Soundtrack rejects
  // the group.
  for (const std::string& secondary : group.secondaryTypes) {
    if (!AsciiText::equalsIgnoringCase(secondary, "Soundtrack")) return false;
  }
  return true;
}

bool isOwnPlainEP(const ReleaseGroupRef& group) {
  return kindIs(group, "EP") && group.secondaryTypes.empty() && !isTrue(group.isBootleg) &&
         !isTrue(group.isLaterEditionOnly) && !isTrue(group.isVariousArtists) &&
         !isTrue(group.isCreditedToOtherArtist);
}

std::optional<ReleaseGroupRef> bestReleaseGroup(const Groups& groups,
                                                const std::optional<std::string>& albumHint) {
  // 1. Nothing to choose from.
  const std::optional<ReleaseGroupRef> chosen = bestByDefaultRule(groups);
  if (!chosen) return std::nullopt;

  // 2. The default, the groups the hint points at, and the own earlier EP.
  const ReleaseGroupRef& d = *chosen;
  const int dRank = releaseGroupRank(d);
  const double dKey = dateKey(d);
  const std::string hintKey = norm(albumHint);
  const Groups loose = groupsLooselyNamed(albumHint, groups);
  const std::optional<ReleaseGroupRef> earlierEP = ownEarlierEP(groups, d);
  const auto rankIs = [](int rank) {
    return [rank](const ReleaseGroupRef& g) { return releaseGroupRank(g) == rank; };
  };
  // Both flags look only at groups the hint loosely names: exactEP needs an EP with the very same
  // key, looseRank2 any group of rank 2.
  bool exactEP = false;
  bool looseRank2 = false;
  for (const ReleaseGroupRef& g : loose) {
    exactEP = exactEP || (kindIs(g, "EP") && namedBy(g, hintKey));
    looseRank2 = looseRank2 || releaseGroupRank(g) == 2;
  }

  // 3. Against a late or compilation-like default, a single or EP the hint
  // names exactly; the own earlier EP wins when what the hint names is no EP.
  if (dRank == 2) {
    // Say the default is a 2005 compilation, the hint names a 1998 single and the artist has an
    // own EP from 1999: the EP is returned. Had the hint exactly named an EP as well, `named`
    // would stand, which is the best of all exactly named singles and EPs.
    const auto named = bestByDefaultRule(filtered(
        loose, [&](const ReleaseGroupRef& g) { return rankIs(3)(g) && namedBy(g, hintKey); }));
    if (named) {
      if (exactEP) return named;
      return earlierEP ? earlierEP : named;
    }
  }
  // 4. The hint names another rank-2 group: the own earlier EP still wins.
  if (dRank == 2 && looseRank2 && earlierEP) return earlierEP;
  // 5. Against a single, the own EP that followed it within a year.
  if (dRank == 3 && !exactEP && earlierEP) return earlierEP;
  // 6. Against a rank-2 default the hint does not touch, any earlier EP.
  if (dRank == 2 && !looseRank2) {
    // Wider than ownEarlierEP: secondary types and foreign credits are not tested, so an EP
    // rejected there can still win here. Rank 3 already excludes bootlegs, later editions and late
    // groups.
    const auto ep = bestByDefaultRule(filtered(groups, [&](const ReleaseGroupRef& g) {
      return rankIs(3)(g) && kindIs(g, "EP") && g.date && dateKey(g) < dKey;
    }));
    if (ep) return ep;
  }
  // 7. Against a plain album, the artist's own soundtrack album that the hint
  // names, unless it came later.
  if (dRank == 0) {
    const auto soundtrack = bestByDefaultRule(filtered(loose, [&](const ReleaseGroupRef& g) {
      return rankIs(1)(g) && namedBy(g, hintKey) && !isTrue(g.isVariousArtists) &&
             !g.secondaryTypes.empty() && isStudioOrSoundtrackAlbum(g) && dateKey(g) <= dKey;
    }));
    if (soundtrack) return soundtrack;
  }
  // 8. Among the groups of the default's rank, the one the hint names.
  const Groups sameRank = filtered(loose, rankIs(dRank));
  const Groups named =
      filtered(sameRank, [&](const ReleaseGroupRef& g) { return namedBy(g, hintKey); });
  if (auto pick = bestByDefaultRule(named.empty() ? sameRank : named)) return pick;
  return d;
}

std::optional<ReleaseGroupRef> preferredStudioReleaseGroup(const Groups& groups) {
  const ReleaseGroupRef* best = nullptr;
  double bestKey = 0;
  for (const ReleaseGroupRef& g : groups) {
    if (!g.isPlainAlbum()) continue;
    const double key = dateKey(g);
    // The strict comparison keeps the first listed album on equal dates.
    if (best == nullptr || key < bestKey) {
      best = &g;
      bestKey = key;
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

Candidate resolving(const Candidate& candidate, const ReleaseGroupRef& group) {
  // Works on a full copy, so `group` may be an element of the candidate's own releaseGroups and
  // stays valid throughout.
  Candidate out = candidate;
  out.releaseGroupTitle = group.title;
  out.releaseGroupID = group.id;
  out.releaseGroupType = kindOf(group);
  // Uses the group's firstReleaseDate, not the `date` field that ranking sorts by.
  out.releaseDate = group.firstReleaseDate;
  out.releasedLengths.clear();
  return out;
}

bool offersOriginalAlbum(const Candidate& candidate) {
  const auto studio = preferredStudioReleaseGroup(candidate.releaseGroups);
  if (!studio) return false;
  // Without a resolved album, or with an id not in the list, there is nothing to weigh the studio
  // album against, so it is offered.
  if (!candidate.releaseGroupID) return true;
  const ReleaseGroupRef* current = nullptr;
  for (const ReleaseGroupRef& g : candidate.releaseGroups) {
    if (g.id == *candidate.releaseGroupID) {
      current = &g;
      break;
    }
  }
  if (current == nullptr) return true;
  if (isTrue(current->isVariousArtists) || current->secondaryTypes.empty()) return true;
  if (!isStudioOrSoundtrackAlbum(*current)) return true;
  // Resolved to the artist's soundtrack album: the studio album is another
  // album only when it came first.
  return dateKey(*studio) < dateKey(*current);
}

}  // namespace orv::CandidateSelection
