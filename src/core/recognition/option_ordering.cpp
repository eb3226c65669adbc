/*
 * Reorders the scored options for a song so that the copy best supported by the file's tags, its
 * length or the heard recordings comes first. Each ordering function first tests whether the
 * present leader may stay and returns the list unchanged if so; otherwise it moves options forward
 * without dropping or rescoring them. leadsAnotherLength and leadsAnotherVersion are the tests
 * that open the two file-album orderings. The remaining functions decide which artist names to ask
 * about and whether a wider search for an official copy is needed.
 */
#include "recognition/option_ordering.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "matching/album_menu.h"
#include "recognition/artist_comparisons.h"
#include "recognition/copy_rules.h"
#include "recognition/group_kinds.h"
#include "recognition/shazam_gate.h"
#include "recognition/title_comparisons.h"
#include "recognition/version_rules.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::ShazamPrimaryRules {
namespace {

using CandidateSelection::ScoredCandidate;

// The difference in seconds that still counts as the same length; exactly 7 still fits.
constexpr double kLengthTolerance = 7.0;
// A copy this far off the measured file is another take or edit, whatever
// album it is on.
constexpr double kFarOffLength = 20.0;
constexpr std::size_t kMostQuestions = 3;

std::set<std::string> recordingIDs(const std::vector<Candidate>& heard) {
  std::set<std::string> ids;
  for (const Candidate& c : heard) ids.insert(c.recordingID);
  return ids;
}

bool blank(const std::optional<std::string>& s) {
  return !text::trimmedNonEmpty(s);
}

// `chosen` must point into `options` and not at its end; its offset is carried over to the copy.
// The others keep their order: moving C in A, B, C, D gives C, A, B, D.
Options movedToFront(const Options& options, Options::const_iterator chosen) {
  Options moved = options;
  const auto at = moved.begin() + (chosen - options.begin());
  std::rotate(moved.begin(), at, at + 1);
  return moved;
}

// The closest of the options that satisfy `qualifies` moved to the front.
template <typename Qualifies>
Options closestMovedToFront(const Options& options, double fileDuration, Qualifies qualifies) {
  auto chosen = options.end();
  for (auto it = options.begin(); it != options.end(); ++it) {
    if (!qualifies(it->candidate)) continue;
    // The strict comparison leaves a tie with the earlier option, so the existing ranking decides
    // between equally close copies.
    if (chosen == options.end() || lengthDistance(it->candidate, fileDuration) <
                                       lengthDistance(chosen->candidate, fileDuration)) {
      chosen = it;
    }
  }
  if (chosen == options.end()) return options;
  return movedToFront(options, chosen);
}

// The live home must be the release group the candidate is offered under. A live album elsewhere
// in its list is not enough.
bool isHeardOwnLiveTake(const Candidate& c, const std::set<std::string>& heard) {
  if (!heard.contains(c.recordingID) || !isLive(c) || !c.releaseGroupID) return false;
  return std::any_of(c.releaseGroups.begin(), c.releaseGroups.end(), [&](const ReleaseGroupRef& g) {
    return g.id == *c.releaseGroupID && isLiveHome(g);
  });
}

}  // namespace

// Questions arise only when the titles agree but the artists keep the two from being the same
// song; an alias could explain that difference.
std::vector<std::string> aliasQuestions(const Candidate& candidate, const ShazamHint& hint) {
  if (!sameTitle(hint.title, candidate.title) || !hint.artist ||
      sameSong(hint.title, hint.artist, candidate.title, candidate.artistCredit)) {
    return {};
  }
  const std::string hintKey = artistKey(hint.artist);
  std::vector<std::string> questions;
  for (const std::string& artist : candidate.artists) {
    const std::string key = artistKey(artist);
    // A name the hint already holds needs no question, and an empty key has nothing to compare.
    if (key.empty() || holdsWholeName(hintKey, key)) continue;
    questions.push_back(artist);
    // Checked after each addition, so the list stops at three names in the candidate's credit
    // order.
    if (questions.size() == kMostQuestions) break;
  }
  return questions;
}

Options heardLiveTakeFirst(const Options& options, const std::vector<Candidate>& heard,
                           const ShazamHint& hint, const std::optional<std::string>& fileAlbum) {
  if (!isLive(hint) || options.empty()) return options;
  const std::set<std::string> heardIDs = recordingIDs(heard);
  const auto isTake = [&](const ScoredCandidate& o) {
    return isHeardOwnLiveTake(o.candidate, heardIDs);
  };
  // A take already in front leaves the whole list alone, even if further takes stand below other
  // options.
  if (isTake(options.front()) || std::none_of(options.begin(), options.end(), isTake)) {
    return options;
  }
  const std::string albumKey = CandidateSelection::norm(fileAlbum);
  // An option that is no such take but sits on the file's own album speaks against the live take,
  // so the order stays.
  if (!albumKey.empty() && std::any_of(options.begin(), options.end(), [&](const auto& o) {
        return !isTake(o) && CandidateSelection::norm(o.candidate.releaseGroupTitle) == albumKey;
      })) {
    return options;
  }
  // Two passes keep the earlier ranking within the takes and within the rest.
  Options ordered;
  std::copy_if(options.begin(), options.end(), std::back_inserter(ordered), isTake);
  std::copy_if(options.begin(), options.end(), std::back_inserter(ordered),
               [&](const ScoredCandidate& o) { return !isTake(o); });
  return ordered;
}

bool needsWiderOfficialCopy(const Options& options, const ShazamHint& hint,
                            const std::optional<std::string>& fileTitle,
                            const std::optional<std::string>& fileArtist) {
  if (blank(hint.title)) return false;
  // When the file has both title and artist, they must name the hint's song in the same kind of
  // version, or a copy of the hint's song would not suit the file. With either tag blank, the hint
  // alone decides.
  if (!blank(fileTitle) && !blank(fileArtist) &&
      !(sameSong(hint.title, hint.artist, fileTitle, fileArtist) &&
        versionKinds(fileTitle) == versionKinds(hint.title))) {
    return false;
  }
  if (options.empty()) return true;
  // One option is enough to make a wider search needless, but it must pass all three tests itself:
  // the hint's version, its title, and a release that is not bootleg only.
  return std::none_of(options.begin(), options.end(), [&](const ScoredCandidate& o) {
    return sameVersion(o.candidate, hint) && sameTitle(o.candidate.title, hint.title) &&
           !AlbumMenu::isBootlegOnly(o.candidate);
  });
}

Options heardFileSongFirst(const Options& options, const std::vector<Candidate>& heard,
                           const std::optional<std::string>& fileTitle,
                           const std::optional<std::string>& fileArtist,
                           const std::optional<std::string>& fileAlbum) {
  const std::string albumKey = CandidateSelection::norm(fileAlbum);
  if (options.empty() || albumKey.empty() || blank(fileTitle) || blank(fileArtist)) return options;
  const Candidate& first = options.front().candidate;
  // A leader that is already the file's song stays, even if another copy is on the file's album.
  if (sameSong(first.title, first.artistCredit, fileTitle, fileArtist)) return options;
  const std::set<std::string> heardIDs = recordingIDs(heard);
  // The first match in the present order is taken, not the closest in length: this function is
  // given no file duration.
  const auto found = std::find_if(options.begin(), options.end(), [&](const ScoredCandidate& o) {
    const Candidate& c = o.candidate;
    return heardIDs.contains(c.recordingID) &&
           sameSong(c.title, c.artistCredit, fileTitle, fileArtist) &&
           CandidateSelection::norm(c.releaseGroupTitle) == albumKey;
  });
  if (found == options.end()) return options;
  return movedToFront(options, found);
}

bool leadsAnotherLength(const Options& options, double fileDuration) {
  // An unknown length on either side is no reason to displace the leader. For a 200-second file a
  // leader of 207 seconds stays, while one of 208 counts as another length.
  if (fileDuration <= 0 || options.empty()) return false;
  const std::optional<double> length = options.front().candidate.recordingDuration;
  return length && *length > 0 && std::abs(*length - fileDuration) > kLengthTolerance;
}

Options fileAlbumCopyFirst(const Options& options, const std::optional<std::string>& fileTitle,
                           const std::optional<std::string>& fileArtist,
                           const std::optional<std::string>& fileAlbum, double fileDuration) {
  if (!leadsAnotherLength(options, fileDuration)) return options;
  // The leader takes part in this search too; if it qualifies and is closest, the order does not
  // change.
  return closestMovedToFront(options, fileDuration, [&](const Candidate& c) {
    return isFileAlbumCopy(c, fileTitle, fileArtist, fileAlbum, fileDuration);
  });
}

bool leadsAnotherVersion(const Options& options, const std::optional<std::string>& fileTitle,
                         const std::optional<std::string>& fileAlbum,
                         const std::vector<ShazamHint>& hints) {
  const std::string albumKey = CandidateSelection::norm(fileAlbum);
  if (options.empty() || albumKey.empty()) return false;
  const Candidate& first = options.front().candidate;
  // A leader offered under the file's album is accepted before its version is looked at, so the
  // order of these tests matters.
  if (CandidateSelection::norm(first.releaseGroupTitle) == albumKey) return false;
  // These two cases, and the sequel below, count against the leader even when a hint has the same
  // version kinds.
  if (onlyOnDJMixes(first) || AlbumMenu::isBootlegOnly(first)) return true;
  if (isSequel(titleKey(first.title), titleKey(fileTitle))) return true;
  const VersionKinds kinds = versionKinds(first);
  if (kinds == versionKinds(fileTitle)) return false;
  // Without hints, differing from the file's title is enough. With them, one hint of the leader's
  // kinds confirms the leader and keeps it in front.
  if (hints.empty()) return true;
  return std::none_of(hints.begin(), hints.end(),
                      [&](const ShazamHint& h) { return versionKinds(h) == kinds; });
}

Options fileAlbumVersionFirst(const Options& options, const std::optional<std::string>& fileTitle,
                              const std::optional<std::string>& fileArtist,
                              const std::optional<std::string>& fileAlbum, double fileDuration,
                              const std::vector<ShazamHint>& hints) {
  if (!leadsAnotherVersion(options, fileTitle, fileAlbum, hints)) return options;
  Options moved = closestMovedToFront(options, fileDuration, [&](const Candidate& c) {
    return isFileAlbumVersionCopy(c, fileTitle, fileArtist, fileAlbum, hints);
  });
  // The album tag alone does not outweigh the length: a first option that
  // fits the measured file stays ahead of a copy far off it.
  const auto knownDistance = [&](const Candidate& c) {
    // An unknown length gives no distance, and the check below then lets the move stand.
    return c.recordingDuration && *c.recordingDuration > 0
               ? std::optional<double>(lengthDistance(c, fileDuration))
               : std::nullopt;
  };
  if (fileDuration > 0) {
    const auto leading = knownDistance(options.front().candidate);
    const auto copy = knownDistance(moved.front().candidate);
    // For a 200-second file, a leader of 204 seconds stays ahead of an album copy of 225, which is
    // 25 off. A copy of 215 would still move up, being only 15 off.
    if (leading && *leading <= kLengthTolerance && copy && *copy > kFarOffLength) return options;
  }
  return moved;
}

bool isFileAlbumVersionCopy(const Candidate& candidate, const std::optional<std::string>& fileTitle,
                            const std::optional<std::string>& fileArtist,
                            const std::optional<std::string>& fileAlbum,
                            const std::vector<ShazamHint>& hints) {
  const std::string albumKey = CandidateSelection::norm(fileAlbum);
  if (albumKey.empty()) return false;
  // The version is compared with the file's title even when a hint supplies the song's name
  // further down.
  if (versionKinds(candidate) != versionKinds(fileTitle)) return false;
  const bool onFileAlbum =
      std::any_of(candidate.releaseGroups.begin(), candidate.releaseGroups.end(),
                  [&](const ReleaseGroupRef& g) {
                    // All release groups count here, not just the one the candidate is offered
                    // under. A group is passed over only when isBootleg equals true.
                    return CandidateSelection::norm(g.title) == albumKey && g.isBootleg != true;
                  });
  if (!onFileAlbum) return false;
  if (sameSong(candidate.title, candidate.artistCredit, fileTitle, fileArtist) &&
      sameWholeTitle(candidate.title, fileTitle)) {
    return true;
  }
  // The file's title may be wrong or badly spelt, so a hint's title can take its place. The hint
  // must share an artist with the file, and the candidate's credit is still compared with the
  // file's artist, not the hint's.
  return std::any_of(hints.begin(), hints.end(), [&](const ShazamHint& h) {
    return sharesArtist(h.artist, fileArtist) &&
           sameSong(candidate.title, candidate.artistCredit, h.title, fileArtist) &&
           sameWholeTitle(candidate.title, h.title);
  });
}

}  // namespace orv::ShazamPrimaryRules
