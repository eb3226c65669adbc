/*
 * Album positions become a disc and track by two routes. trackPlace trims the position texts,
 * merges equal ones, tests which notation they all fit and passes the set to readNumbered or
 * readSides, which use their matches unchecked because of that test. The other route, place,
 * starts from edition entries that already carry places, filters them by title and version and
 * ranks them by distance in playing time.
 */
#include "catalogue/lookup_track_places.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "catalogue/lookup_candidates.h"
#include "catalogue/lookup_keys.h"
#include "support/numbers.h"
#include "support/regex.h"
#include "support/text.h"

namespace orv::LookupFilesMapping {
namespace {

using Pair = std::pair<std::int64_t, std::int64_t>;  // disc, track

// Group 1 is the disc and may be missing, group 2 is the track: "CD2-07" reads as disc 2, track 7,
// while "CD-7" has only track 7.
const Regex& numbered() {
  static const Regex r(R"(^(?:CD-?)?(?:(\d+)[-.])?(\d+)$)",
                       Regex::Options{.caseInsensitive = true});
  return r;
}

const Regex& sided() {
  static const Regex r(R"(^([A-Za-z])(\d+)$)");
  return r;
}

// A group that took no part in the match gives absent, not zero, which lets readNumbered tell "7"
// from "0-7".
std::optional<std::int64_t> whole(const Regex::Group& group) {
  if (!group.matched) return std::nullopt;
  return numbers::parseInt(group.text, false);
}

std::optional<std::map<std::string, Pair>> readNumbered(const std::set<std::string>& positions) {
  std::map<std::string, Pair> out;
  std::optional<bool> withDiscs;
  for (const std::string& position : positions) {
    const auto match = numbered().firstMatch(position);
    const auto track = whole((*match)[2]);
    if (!track) return std::nullopt;
    const auto disc = whole((*match)[1]);
    // The first position settles whether discs are written. A later one that differs, such as "7"
    // beside "2-07", rejects the whole set.
    if (withDiscs && *withDiscs != disc.has_value()) return std::nullopt;
    withDiscs = disc.has_value();
    out.emplace(position, Pair{disc.value_or(1), *track});
  }
  return out;
}

std::optional<std::map<std::string, Pair>> readSides(const std::set<std::string>& positions) {
  std::map<int, std::vector<std::int64_t>> sides;  // side (A = 0) -> numbers
  std::map<std::string, std::pair<int, std::int64_t>> read;
  for (const std::string& position : positions) {
    const auto match = sided().firstMatch(position);
    // The cast matters because toupper is undefined for negative char values. Upper-casing puts
    // "a1" and "A2" on the same side.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(position[0])));
    const auto number = whole((*match)[2]);
    if (!number) return std::nullopt;
    const int side = letter - 'A';
    sides[side].push_back(*number);
    read.emplace(position, std::pair{side, *number});
  }
  // Side B alone is refused, because its tracks can only be numbered once the length of side A is
  // known.
  if (sides.size() > 2 || !sides.contains(0) || (sides.size() == 2 && !sides.contains(1))) {
    return std::nullopt;
  }
  for (auto& [side, numbers] : sides) {
    // Once sorted, the numbers must run 1, 2, 3 and so on; 1, 2, 4 fails for the gap and 1, 1, 2
    // for the repeat.
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (numbers[i] != static_cast<std::int64_t>(i) + 1) return std::nullopt;
    }
  }
  // With A1 to A3 and B1 to B2, side A has 3 tracks, so B2 becomes track 5.
  const auto sideA = static_cast<std::int64_t>(sides[0].size());
  std::map<std::string, Pair> out;
  for (const auto& [position, sideAndNumber] : read) {
    const auto [side, number] = sideAndNumber;
    out.emplace(position, Pair{1, side == 0 ? number : sideA + number});
  }
  return out;
}

double lengthDistance(std::optional<std::int64_t> length, std::optional<double> fileDuration) {
  // Infinity sorts entries of unknown length last. Without a usable file duration every entry is
  // equally far, and the later sort criteria decide.
  if (!length || !fileDuration || *fileDuration <= 0) {
    return std::numeric_limits<double>::infinity();
  }
  return std::abs(static_cast<double>(*length) - *fileDuration);
}

}  // namespace

std::optional<AlbumTrackPlace> trackPlace(const std::vector<std::string>& positions,
                                          const std::string& at) {
  std::set<std::string> distinct;
  for (const std::string& position : positions) distinct.insert(text::trimBlanks(position));

  // An empty list passes this test too; it maps to nothing, so the search for `at` below answers
  // absent.
  const bool allNumbered = std::all_of(distinct.begin(), distinct.end(), [](const std::string& p) {
    return numbered().fullMatch(p);
  });
  const bool allSided = std::all_of(distinct.begin(), distinct.end(),
                                    [](const std::string& p) { return sided().fullMatch(p); });
  std::optional<std::map<std::string, Pair>> mapped;
  if (allNumbered) {
    mapped = readNumbered(distinct);
  } else if (allSided) {
    mapped = readSides(distinct);
  }
  if (!mapped) return std::nullopt;

  std::set<Pair> places;
  for (const auto& [position, pair] : *mapped) {
    if (pair.first < 1 || pair.second < 1) return std::nullopt;
    places.insert(pair);
  }
  // Equal texts were merged earlier, so a shortfall here means two spellings of one place, such as
  // "7" and "07".
  if (places.size() != mapped->size()) return std::nullopt;

  const auto song = mapped->find(text::trimBlanks(at));
  if (song == mapped->end()) return std::nullopt;
  // Totals start at 0 and grow to the highest number seen, not to a count: for "1-1", "1-2" and
  // "2-5", the song at "1-1" gets 2 discs and 2 tracks.
  AlbumTrackPlace out{song->second.first, 0, song->second.second, 0};
  for (const auto& [position, pair] : *mapped) {
    out.discTotal = std::max(out.discTotal, pair.first);
    if (pair.first == out.disc) out.trackTotal = std::max(out.trackTotal, pair.second);
  }
  return out;
}

std::optional<AlbumTrackPlace> place(const std::vector<LookupSongPlace>& onEdition,
                                     const std::string& titleKey, const std::string& version,
                                     std::optional<double> fileDuration) {
  std::vector<LookupSongPlace> titled;
  for (const LookupSongPlace& p : onEdition) {
    if (LookupKeys::titleKey(p.title) == titleKey) titled.push_back(p);
  }
  std::vector<LookupSongPlace> pool;
  for (const LookupSongPlace& p : titled) {
    if (versionKey(p.title) == version) pool.push_back(p);
  }
  // When no title has the wanted version, all entries with the title key compete instead.
  if (pool.empty()) pool = std::move(titled);
  std::stable_sort(pool.begin(), pool.end(),
                   [&](const LookupSongPlace& a, const LookupSongPlace& b) {
                     const double da = lengthDistance(a.length, fileDuration);
                     const double db = lengthDistance(b.length, fileDuration);
                     if (da != db) return da < db;
                     if (a.mainAgrees != b.mainAgrees) return a.mainAgrees;
                     if (a.place.disc != b.place.disc) return a.place.disc < b.place.disc;
                     return a.place.track < b.place.track;
                   });
  // A nearest entry without the main release's agreement ends the search, even if an agreeing one
  // follows: for a 200 s file, 201 s without it beats 203 s with it, and the answer is absent.
  if (pool.empty() || !pool.front().mainAgrees) return std::nullopt;
  // Checking the second entry is enough, since agreeing entries sort first among equal distances.
  // Agreeing lengths of 198 and 202 both lie 2 from a file of 200, so neither wins.
  if (pool.size() >= 2 && pool[1].mainAgrees &&
      lengthDistance(pool[1].length, fileDuration) ==
          lengthDistance(pool[0].length, fileDuration)) {
    return std::nullopt;
  }
  return pool.front().place;
}

}  // namespace orv::LookupFilesMapping
