/*
 * Takes a candidate's release groups apart and builds new lists or verdicts from them, leaving the
 * caller's objects untouched. Copies are fused group by group through mergedGroup, and both
 * functions that return a changed candidate pass their new list to withAlbumsOnly, so an album
 * chosen from the old list cannot outlive it. The date functions work on text: approximateDay
 * turns it into a number that onlyLaterEditions compares within the first year. No state is kept
 * between calls.
 */
#include "recognition/album_homes.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/copy_rules.h"
#include "recognition/group_kinds.h"
#include "recognition/version_rules.h"
#include "support/numbers.h"
#include "support/text.h"
#include "textkeys/ascii_text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::ShazamPrimaryRules {
namespace {

// Three months on the scale of approximateDay, where a month counts 31.
constexpr std::int64_t kFirstMonths = 93;

// Never gives false: two known false flags come out as absent, like two unknown ones.
std::optional<bool> trueInEither(std::optional<bool> a, std::optional<bool> b) {
  if (a == true || b == true) return true;
  return std::nullopt;
}

ReleaseGroupRef mergedGroup(const ReleaseGroupRef& entry, const ReleaseGroupRef& group) {
  ReleaseGroupRef out = entry;
  // The earlier date wins; a blank date never replaces a real one.
  const bool entryUndated = !entry.date || entry.date->empty();
  // Dates compare as text, which puts year-first dates in order; "1999" sorts before "1999-03", so
  // the shorter form wins within a year.
  if (group.date && !group.date->empty() && (entryUndated || *entry.date > *group.date)) {
    out.date = group.date;
  }
  if (!out.firstReleaseDate) out.firstReleaseDate = group.firstReleaseDate;
  if (!out.musicBrainzLink) out.musicBrainzLink = group.musicBrainzLink;
  out.isVariousArtists = trueInEither(entry.isVariousArtists, group.isVariousArtists);
  out.isLateAlbum = trueInEither(entry.isLateAlbum, group.isLateAlbum);
  out.isCreditedToSongArtist =
      trueInEither(entry.isCreditedToSongArtist, group.isCreditedToSongArtist);
  // Once one copy fails to say bootleg the flag is cleared, and later copies cannot bring it back.
  out.isBootleg =
      entry.isBootleg == true && group.isBootleg == true ? std::optional<bool>(true) : std::nullopt;
  // Reads the flag just merged above: a credit to the song's artist in either entry overrules a
  // credit to someone else.
  out.isCreditedToOtherArtist =
      out.isCreditedToSongArtist == true
          ? std::nullopt
          : trueInEither(entry.isCreditedToOtherArtist, group.isCreditedToOtherArtist);
  out.title = ReleaseGroupRef::albumName(entry.title);
  return out;
}

// The candidate on `groups`, with no chosen album or pressings.
Candidate withAlbumsOnly(const Candidate& candidate, std::vector<ReleaseGroupRef> groups) {
  Candidate out = withoutChosenAlbum(candidate);
  out.releaseGroups = std::move(groups);
  return out;
}

// The first `count` characters of `piece` read as a decimal integer.
std::optional<std::int64_t> leadingNumber(const std::string& piece, std::size_t count) {
  std::string head;
  const std::vector<std::string> chars = text::characters(piece);
  // A shorter piece is used whole, a longer one is cut: "14T09" read for two characters gives 14.
  for (std::size_t i = 0; i < count && i < chars.size(); ++i) head += chars[i];
  return numbers::parseInt(head, true);
}

}  // namespace

std::optional<Candidate> merged(const std::vector<Candidate>& copies) {
  if (copies.empty()) return std::nullopt;
  std::vector<ReleaseGroupRef> united;
  for (const Candidate& copy : copies) {
    for (const ReleaseGroupRef& group : copy.releaseGroups) {
      const auto entry = std::find_if(united.begin(), united.end(),
                                      [&](const ReleaseGroupRef& g) { return g.id == group.id; });
      if (entry == united.end()) {
        united.push_back(group);
      } else if (ReleaseGroupRef fused = mergedGroup(*entry, group); !(fused == *entry)) {
        *entry = std::move(fused);
      }
    }
  }
  // Everything but the albums comes from the first copy, so the order of the copies matters. Late
  // albums are marked only now, on the complete list.
  Candidate first = withAlbumsOnly(copies.front(), ReleaseGroupRef::markingLateAlbums(united));
  // Cleared even for a single copy; a caller that needs the value must take it from the copies.
  first.acoustID.clear();
  return first;
}

Candidate liveHomesOnly(const Candidate& candidate, const ShazamHint& hint,
                        const std::optional<std::string>& fileAlbum) {
  if (!isLive(hint) || !isLive(candidate) ||
      std::none_of(candidate.releaseGroups.begin(), candidate.releaseGroups.end(), isLiveHome)) {
    return candidate;
  }
  const std::string albumKey = CandidateSelection::norm(fileAlbum);
  std::vector<ReleaseGroupRef> groups;
  for (const ReleaseGroupRef& g : candidate.releaseGroups) {
    const bool competes = g.isPlainAlbum() && CandidateSelection::norm(g.title) != albumKey;
    groups.push_back(competes ? g.markedLaterEditionOnly() : g);
  }
  // Returning the candidate itself keeps its chosen album and pressings, which withAlbumsOnly
  // would clear although nothing changed.
  if (groups == candidate.releaseGroups) return candidate;
  return withAlbumsOnly(candidate, std::move(groups));
}

bool holdsAlbumHome(const Candidate& candidate) {
  return std::any_of(
      candidate.releaseGroups.begin(), candidate.releaseGroups.end(), [](const ReleaseGroupRef& g) {
        return g.primaryType && AsciiText::equalsIgnoringCase(*g.primaryType, "Album") &&
               g.isVariousArtists != true && !isCompilationOrDJMix(g);
      });
}

std::optional<std::int64_t> approximateDay(std::string_view date) {
  std::vector<std::string> pieces = text::split(date, "-");
  // Empty pieces go, so a doubled or leading dash does not shift the month.
  std::erase(pieces, std::string());
  if (pieces.size() < 2) return std::nullopt;
  const std::optional<std::int64_t> year = leadingNumber(pieces[0], 4);
  const std::optional<std::int64_t> month = leadingNumber(pieces[1], 2);
  if (!year || !month) return std::nullopt;
  const std::int64_t day = pieces.size() == 2 ? 1 : leadingNumber(pieces[2], 2).value_or(1);
  // 372 is 12 x 31, so later dates always give larger numbers: "1999-03-14" is 743628 + 93 + 14 =
  // 743735. Gaps are approximate, since every month takes 31 places.
  return *year * 372 + *month * 31 + day;
}

bool onlyLaterEditions(const AlbumEditions& editions) {
  const std::optional<std::int64_t> firstYear = TagNormalization::year(editions.groupFirstDate);
  if (!firstYear || editions.editionDates.empty()) return false;
  bool anyDated = false;
  for (const std::optional<std::string>& date : editions.editionDates) {
    const std::optional<std::int64_t> year = TagNormalization::year(date);
    if (!year) continue;
    anyDated = true;
    // An edition of another year needs no distance check; it never keeps the song on the album by
    // itself.
    if (*year != *firstYear) continue;
    const std::optional<std::int64_t> first = approximateDay(*editions.groupFirstDate);
    const std::optional<std::int64_t> edition = approximateDay(*date);
    // One early edition settles it, and so does a date without a month. From 1999-01-10, an
    // edition of 1999-04-09 is 92 away and gives false; one of 1999-04-10 is 93 away and counts as
    // later.
    if (!first || !edition || std::llabs(*first - *edition) < kFirstMonths) return false;
  }
  // Without any dated edition nothing shows that the song came later.
  return anyDated;
}

}  // namespace orv::ShazamPrimaryRules
