/*
 * Measures, orders and rewrites candidate recordings, and tests them against the file's own tags.
 * Inputs are taken by const reference and results are new values, so a caller's list changes only
 * if it stores the result. lengthDistance underlies most of the length comparisons, and the steady
 * order serves as the tie-break beneath the sorting of the file artist's copies. A length
 * corrected from the pressings counts only in steps that run after measuredByPressing and use its
 * result.
 */
#include "recognition/copy_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "recognition/artist_comparisons.h"
#include "recognition/title_comparisons.h"
#include "support/regex.h"
#include "textkeys/candidate_text_keys.h"
#include "textkeys/version_kinds.h"

namespace orv::ShazamPrimaryRules {
namespace {

constexpr double kPressingTolerance = 7.0;
constexpr double kFileAlbumTolerance = 1.0;

const Regex& typographicDash() {
  // Covers hyphens, dashes and the minus sign outside ASCII, so the date pattern has to know only
  // "-".
  static const Regex regex("[\u2010\u2011\u2012\u2013\u2014\u2212]");
  return regex;
}

const Regex& dateInNote() {
  // Longer forms are tried first and the word boundaries reject partial numbers: "1994-05-1" gives
  // "1994-05", and "19945" gives nothing.
  static const Regex regex("\\b(19|20)\\d\\d(-\\d\\d(-\\d\\d)?)?\\b");
  return regex;
}

}  // namespace

double lengthDistance(const Candidate& copy, double fileDuration) {
  // Infinity fails each finite tolerance and sorts behind known lengths, so callers need no
  // separate case for it. An unmeasured file is not detected here; callers test the duration
  // themselves.
  if (!copy.recordingDuration) return std::numeric_limits<double>::infinity();
  return std::abs(*copy.recordingDuration - fileDuration);
}

std::vector<Candidate> steadyOrder(const std::vector<Candidate>& copies) {
  std::vector<Candidate> ordered = copies;
  std::stable_sort(ordered.begin(), ordered.end(), [](const Candidate& a, const Candidate& b) {
    if (a.releaseGroups.size() != b.releaseGroups.size()) {
      return a.releaseGroups.size() > b.releaseGroups.size();
    }
    // Byte order of UTF-8 is code-point order.
    return a.recordingID < b.recordingID;
  });
  return ordered;
}

Candidate measuredByPressing(const Candidate& copy, double fileDuration) {
  if (fileDuration <= 0) return copy;
  // A recording length within tolerance stands even when a pressing is nearer: for a 200 s file,
  // 205 s is kept despite a pressing of 200 s.
  if (copy.recordingDuration && *copy.recordingDuration > 0 &&
      std::abs(*copy.recordingDuration - fileDuration) <= kPressingTolerance) {
    return copy;
  }
  if (copy.releasedLengths.empty()) return copy;
  // The list is not empty at this point, so the result can be dereferenced. For a 200 s file, a
  // 230 s recording with pressings of 198 s and 231 s takes 198 s.
  const auto closest = std::min_element(
      copy.releasedLengths.begin(), copy.releasedLengths.end(),
      [&](double a, double b) { return std::abs(a - fileDuration) < std::abs(b - fileDuration); });
  if (std::abs(*closest - fileDuration) > kPressingTolerance) return copy;
  Candidate measured = copy;
  measured.recordingDuration = *closest;
  return measured;
}

std::vector<Candidate> closestFirst(const std::vector<Candidate>& copies, double fileDuration) {
  if (copies.size() < 2) return copies;
  const auto closest =
      std::min_element(copies.begin(), copies.end(), [&](const Candidate& a, const Candidate& b) {
        return lengthDistance(a, fileDuration) < lengthDistance(b, fileDuration);
      });
  // When no copy has a length, all distances are infinite and min_element returns the first copy,
  // so the list stays as it is.
  if (closest == copies.begin() || !closest->recordingDuration) return copies;
  std::vector<Candidate> ordered = copies;
  const auto at = ordered.begin() + (closest - copies.begin());
  // Rotating the range that ends with the closest copy moves just that one and keeps the others in
  // order: A B C D with C closest becomes C A B D.
  std::rotate(ordered.begin(), at, at + 1);
  return ordered;
}

bool namesAlbumExactly(const std::optional<std::string>& album,
                       const std::vector<ReleaseGroupRef>& groups) {
  const std::string key = CandidateSelection::norm(album);
  // Without this, a file with no album would match a group whose title normalises to nothing.
  if (key.empty()) return false;
  return std::any_of(groups.begin(), groups.end(), [&](const ReleaseGroupRef& g) {
    return CandidateSelection::norm(g.title) == key;
  });
}

std::vector<Candidate> fileArtistCopies(const std::vector<Candidate>& copies,
                                        const std::optional<std::string>& fileTitle,
                                        const std::optional<std::string>& fileArtist,
                                        const std::optional<std::string>& fileAlbum,
                                        double fileDuration) {
  std::vector<Candidate> kept;
  for (const Candidate& copy : steadyOrder(copies)) {
    if (sameTitle(copy.title, fileTitle) && sharesCreditedName(copy.artistCredit, fileArtist)) {
      kept.push_back(copy);
    }
  }
  // The album outranks length: a copy 30 s off on the named album precedes an exact-length copy
  // elsewhere. Without a file album, length alone decides, and the steady order from above
  // survives on ties.
  std::stable_sort(kept.begin(), kept.end(), [&](const Candidate& a, const Candidate& b) {
    const bool namesA = namesAlbumExactly(fileAlbum, a.releaseGroups);
    const bool namesB = namesAlbumExactly(fileAlbum, b.releaseGroups);
    if (namesA != namesB) return namesA;
    return lengthDistance(a, fileDuration) < lengthDistance(b, fileDuration);
  });
  return kept;
}

bool isFileAlbumCopy(const Candidate& copy, const std::optional<std::string>& fileTitle,
                     const std::optional<std::string>& fileArtist,
                     const std::optional<std::string>& fileAlbum, double fileDuration) {
  const std::string albumKey = CandidateSelection::norm(fileAlbum);
  if (albumKey.empty()) return false;
  if (fileDuration <= 0 || lengthDistance(copy, fileDuration) > kFileAlbumTolerance) return false;
  // Kinds are read from the titles alone, so a version told only in the copy's note does not count
  // here.
  if (versionKinds(copy.title) != versionKinds(fileTitle)) return false;
  if (!sameSong(copy.title, copy.artistCredit, fileTitle, fileArtist)) return false;
  if (!sameWholeTitle(copy.title, fileTitle)) return false;
  return std::any_of(copy.releaseGroups.begin(), copy.releaseGroups.end(),
                     [&](const ReleaseGroupRef& g) {
                       // Both tests must hold for the same group, and only a group marked as a
                       // bootleg is refused.
                       return CandidateSelection::norm(g.title) == albumKey && g.isBootleg != true;
                     });
}

Candidate withoutChosenAlbum(const Candidate& copy) {
  Candidate c = copy;
  c.releaseGroupTitle.reset();
  c.releaseGroupID.reset();
  c.releaseGroupType.reset();
  c.releaseDate.reset();
  // The recording length stays, so a length that measuredByPressing took from this list outlives
  // the clearing.
  c.releasedLengths.clear();
  c.discogsTrackPlace.reset();
  return c;
}

Candidate scored(const Candidate& recording, bool passing) {
  Candidate c = withoutChosenAlbum(recording);
  c.acoustID.clear();
  c.score = passing ? 1.0 : 0.0;
  // The explicit optional gives both branches one type; a text match has no source count at all,
  // not a count of zero.
  c.sources = passing ? std::optional<std::int64_t>(200) : std::nullopt;
  c.matchSource =
      passing ? Candidate::MatchSource::fingerprint : Candidate::MatchSource::musicBrainzText;
  return c;
}

std::optional<std::string> performanceDate(const std::optional<std::string>& note) {
  if (!note || note->empty()) return std::nullopt;
  // Dashes are unified before matching because the result is later compared as text: "1994–05–12"
  // must come out as "1994-05-12" to agree with a plainly typed date.
  const std::string plain = typographicDash().replaceAll(*note, "-");
  const auto match = dateInNote().firstMatch(plain);
  if (!match) return std::nullopt;
  return match->text();
}

}  // namespace orv::ShazamPrimaryRules
