/*
 * Narrows lists of candidate recordings to the ones that suit the file being identified, judging
 * them by length, title, version, artist, note date and release group. Finders that pick one copy
 * keep the smallest length distance among those that qualify, while most that return a list filter
 * first and then hand it to a shared sort. Nothing is kept between calls except the compiled
 * patterns, and the callers' lists are left unchanged. A copy without a length is infinitely far
 * from the file, so it fails each tolerance test.
 */
#include "recognition/copy_finders.h"

#include <algorithm>
#include <cmath>

#include "matching/album_menu.h"
#include "recognition/artist_comparisons.h"
#include "recognition/copy_rules.h"
#include "recognition/group_kinds.h"
#include "recognition/title_comparisons.h"
#include "recognition/version_rules.h"
#include "support/regex.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::ShazamPrimaryRules {
namespace {

// Seconds, with the limit itself included: for a 200 s file, a copy of 207 s is still within
// kCopyTolerance.
constexpr double kLiveTakeTolerance = 1.0;
constexpr double kCopyTolerance = 7.0;
constexpr double kWiderWindow = 14.0;

// Takes the list by value so that callers can move theirs in. The sort is stable, so copies at
// equal distance, or without a length, keep the order the caller gave them; albumCutCopies relies
// on this to keep its steady order on ties.
std::vector<Candidate> closerToFile(std::vector<Candidate> copies, double fileDuration) {
  std::stable_sort(copies.begin(), copies.end(), [&](const Candidate& a, const Candidate& b) {
    return lengthDistance(a, fileDuration) < lengthDistance(b, fileDuration);
  });
  return copies;
}

// Both dates come from performanceDate, as a year, year-month or full date, so a prefix is the
// same date told less precisely: "1994" agrees with "1994-05-12", but "1994-05" does not agree
// with "1994-06".
bool datesAgree(const std::string& a, const std::string& b) {
  return a.starts_with(b) || b.starts_with(a);
}

// Within the pick's distance from the file, when there is a pick.
bool noFartherThanPick(const Candidate& copy, double fileDuration,
                       std::optional<double> pickDuration) {
  // An equal distance passes: with a 200 s file and a 203 s pick, a copy of 197 s is accepted and
  // one of 196 s is not.
  return !pickDuration ||
         lengthDistance(copy, fileDuration) <= std::abs(*pickDuration - fileDuration);
}

// The key must already be normalised and not empty; the callers return early on an empty key,
// since a group whose title normalises to nothing would otherwise match a file without an album.
bool namedLike(const ReleaseGroupRef& group, const std::string& albumKey) {
  return CandidateSelection::norm(group.title) == albumKey;
}

// Edits its own copy of the set. Removing both mix kinds lets albumCutCopies judge mixes by their
// label instead of by kind.
VersionKinds withoutMixes(VersionKinds kinds) {
  kinds.erase("mix");
  kinds.erase("remix");
  return kinds;
}

const Regex& bracketedFeaturing() {
  // Either closing bracket ends the match, whichever kind opened it. The pattern is compiled once,
  // on first use.
  static const Regex regex("[\\(\\[]\\s*(?:featuring|feat\\.?|ft\\.?)\\s+([^\\)\\]]+)[\\)\\]]",
                           Regex::Options{.caseInsensitive = true});
  return regex;
}

const Regex& leadingFeaturingWord() {
  // Anchored to the start, so only the introducing word goes and the rest of the guest credit
  // stays.
  static const Regex regex("^\\s*(?:featuring|feat\\.?|ft\\.?)\\s+",
                           Regex::Options{.caseInsensitive = true});
  return regex;
}

// The credited names of the copy's artists, a leading "the " dropped.
std::set<std::string> artistNames(const Candidate& copy) {
  std::set<std::string> names;
  for (const std::string& artist : copy.artists) {
    for (std::string name : creditNames(artistKey(artist))) {
      // The test is case-sensitive, so it relies on the case that artistKey leaves. A name that
      // was nothing but the article becomes empty and is left out, as two such copies would
      // otherwise seem to share an artist.
      if (name.starts_with("the ")) name.erase(0, 4);
      if (!name.empty()) names.insert(std::move(name));
    }
  }
  return names;
}

}  // namespace

std::vector<Candidate> samePerformanceCopies(const std::vector<Candidate>& copies,
                                             const Candidate& candidate) {
  const std::optional<std::string> date = performanceDate(candidate.note);
  if (!isLive(candidate) || !date) return copies;
  std::vector<Candidate> kept;
  for (const Candidate& copy : copies) {
    const std::optional<std::string> copyDate = performanceDate(copy.note);
    // The id test keeps the candidate's own recording even when its entry in the list has no dated
    // note; other undated copies are dropped.
    if (copy.recordingID == candidate.recordingID || (copyDate && datesAgree(*copyDate, *date))) {
      kept.push_back(copy);
    }
  }
  return kept;
}

std::optional<Candidate> ownLiveAlbumCopy(const std::optional<std::string>& fileAlbum,
                                          const std::vector<Candidate>& copies, double fileDuration,
                                          std::optional<double> pickDuration,
                                          const ShazamHint& hint) {
  const std::string albumKey = CandidateSelection::norm(fileAlbum);
  if (albumKey.empty()) return std::nullopt;
  std::vector<Candidate> qualifying;
  for (const Candidate& copy : copies) {
    const bool qualifies =
        copy.recordingDuration && lengthDistance(copy, fileDuration) <= kLiveTakeTolerance &&
        noFartherThanPick(copy, fileDuration, pickDuration) && isLive(copy) &&
        sameVersionApartFromLive(copy, hint) &&
        std::any_of(copy.releaseGroups.begin(), copy.releaseGroups.end(),
                    [&](const ReleaseGroupRef& g) {
                      // The tests apply to one and the same group: a studio album of the right
                      // name plus a live album of another name does not qualify the copy.
                      return namedLike(g, albumKey) && hasSecondaryType(g, "Live") &&
                             !isCompilationOrDJMix(g);
                    });
    if (qualifies) qualifying.push_back(copy);
  }
  // Sorting first makes ties independent of the incoming order: min_element returns the first of
  // equals, which is then the copy with more release groups, or else the smaller id.
  const std::vector<Candidate> steady = steadyOrder(qualifying);
  const auto closest =
      std::min_element(steady.begin(), steady.end(), [&](const Candidate& a, const Candidate& b) {
        return lengthDistance(a, fileDuration) < lengthDistance(b, fileDuration);
      });
  // An empty list yields end(), which must not be dereferenced.
  if (closest == steady.end()) return std::nullopt;
  return *closest;
}

std::optional<Candidate> ownAlbumCopy(const std::optional<std::string>& fileAlbum,
                                      const std::vector<Candidate>& hits, double fileDuration,
                                      std::optional<double> pickDuration) {
  const std::string albumKey = CandidateSelection::norm(fileAlbum);
  if (albumKey.empty() || fileDuration <= 0) return std::nullopt;
  // Points into `hits`, which stays unchanged here. The strict comparison below keeps the earlier
  // hit on a tie, so the caller's order decides: for a 200 s file, 196 s listed before 204 s wins.
  const Candidate* best = nullptr;
  for (const Candidate& hit : hits) {
    const bool qualifies = hit.recordingDuration && *hit.recordingDuration > 0 &&
                           lengthDistance(hit, fileDuration) <= kCopyTolerance &&
                           noFartherThanPick(hit, fileDuration, pickDuration) &&
                           std::any_of(hit.releaseGroups.begin(), hit.releaseGroups.end(),
                                       [&](const ReleaseGroupRef& g) {
                                         return namedLike(g, albumKey) && !isCompilationOrDJMix(g);
                                       });
    if (qualifies &&
        (!best || lengthDistance(hit, fileDuration) < lengthDistance(*best, fileDuration))) {
      best = &hit;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

std::vector<Candidate> albumCutCopies(const std::vector<Candidate>& copies,
                                      const std::optional<std::string>& fileTitle,
                                      const ShazamHint& hint, double fileDuration) {
  // One matching name is enough, so a copy credited to the guest alone can pass as well as one
  // credited to the heard artist.
  std::vector<std::optional<std::string>> names;
  if (hint.artist) names.push_back(hint.artist);
  if (auto guest = featuredCredit(hint.title)) names.push_back(std::move(guest));
  if (names.empty() || fileDuration <= 0) return {};
  // The remaining kinds must be equal on both sides. Mixes are settled by label: a heard title
  // with a label demands the same one, while a title without a label accepts whatever label the
  // copy has.
  const VersionKinds hintVersion = withoutMixes(versionKinds(hint));
  const std::string hintMix = mixLabel(hint.title);

  std::vector<Candidate> kept;
  // Steady order comes before the filter so that the final sort by distance breaks its ties the
  // same way for each incoming order.
  for (const Candidate& copy : steadyOrder(copies)) {
    const bool cut = copy.recordingDuration && *copy.recordingDuration > 0 &&
                     lengthDistance(copy, fileDuration) <= kCopyTolerance &&
                     sameWholeTitle(copy.title, fileTitle) &&
                     std::any_of(names.begin(), names.end(),
                                 [&](const auto& name) {
                                   return sharesCreditedName(name, copy.artistCredit);
                                 }) &&
                     withoutMixes(versionKinds(copy)) == hintVersion &&
                     (hintMix.empty() || mixLabel(copy.title) == hintMix) &&
                     std::any_of(copy.releaseGroups.begin(), copy.releaseGroups.end(),
                                 [](const ReleaseGroupRef& g) { return g.isPlainAlbum(); });
    if (cut) kept.push_back(copy);
  }
  return closerToFile(std::move(kept), fileDuration);
}

// Traced for "Song (feat. Ann & Bob) [Live]": the search runs up to the last "]", matches "(feat.
// Ann & Bob)", loses its brackets, then the leading "feat. ", and returns "Ann & Bob".
std::optional<std::string> featuredCredit(const std::optional<std::string>& title) {
  if (!title) return std::nullopt;
  // Every match ends at a closing bracket: past the last one the pattern is
  // not tried, so that an opening "(feat " there is not read to the end of
  // the title again and again.
  const std::size_t lastClosing = title->find_last_of(")]");
  if (lastClosing == std::string::npos) return std::nullopt;
  const auto match =
      bracketedFeaturing().firstMatch(std::string_view(*title).substr(0, lastClosing + 1));
  if (!match) return std::nullopt;
  // The match opens and closes with an ASCII bracket.
  const std::string inner = match->text().substr(1, match->text().size() - 2);
  const std::string guest = text::trim(leadingFeaturingWord().replaceAll(inner, ""));
  // Brackets that hold only the word and spaces still match the pattern, and come out empty here.
  if (guest.empty()) return std::nullopt;
  return guest;
}

std::vector<Candidate> widerOfficialCopies(const std::vector<Candidate>& copies,
                                           const ShazamHint& hint, double fileDuration,
                                           const std::set<std::string>& excluding) {
  if (fileDuration <= 0) return {};
  // The lower bound stops at zero: a 200 s file accepts 186 to 214 s, a 10 s file 0 to 24 s.
  const double low = std::max(fileDuration - kWiderWindow, 0.0);
  const double high = fileDuration + kWiderWindow;
  std::vector<Candidate> kept;
  for (const Candidate& copy : copies) {
    if (excluding.contains(copy.recordingID)) continue;
    if (!sameTitle(copy.title, hint.title) || !sameVersion(copy, hint)) continue;
    if (AlbumMenu::isBootlegOnly(copy)) continue;
    // A missing length is tested first, as the comparisons read the value.
    if (!copy.recordingDuration || *copy.recordingDuration < low ||
        *copy.recordingDuration > high) {
      continue;
    }
    kept.push_back(copy);
  }
  return closerToFile(std::move(kept), fileDuration);
}

bool sameArtist(const Candidate& a, const Candidate& b) {
  const std::set<std::string> namesA = artistNames(a);
  const std::set<std::string> namesB = artistNames(b);
  // Missing names count as agreement, so the relation does not carry over: a copy without names
  // matches two artists who do not match each other.
  if (namesA.empty() || namesB.empty()) return true;
  return std::any_of(namesA.begin(), namesA.end(),
                     [&](const std::string& n) { return namesB.contains(n); });
}

}  // namespace orv::ShazamPrimaryRules
