/*
 * Derives from catalogue rows what a release group is: its types, dates and credit, and which song
 * rows belong to its main release. releaseGroup builds the reference for one hit, taking the types
 * from primaryType and secondaryTypes and the credit from creditNames; mainReleaseRows works
 * separately on a list of song rows. The functions share no state and depend only on their
 * arguments. Most decisions compare a count with a share of the album's releases, multiplying both
 * sides so that no fraction is rounded.
 */
#include "catalogue/lookup_release_groups.h"

#include <algorithm>
#include <map>
#include <set>

#include "catalogue/lookup_counts.h"
#include "catalogue/lookup_keys.h"
#include "musicbrainz/musicbrainz_style.h"
#include "support/text.h"

namespace orv::LookupFilesMapping {
namespace {

using LookupCounts::plus;
using LookupCounts::times;

bool flagged(const LookupAlbumRow& album, char letter) {
  return album.mainFlags.find(letter) != std::string::npos;
}

// At least 1, so that an album with no release count does not meet a share with a count of zero:
// in the bootleg test 0 * 10 >= 0 * 9 would hold, while 0 >= 9 does not.
std::int64_t total(const LookupAlbumRow& album) {
  return std::max<std::int64_t>(album.releases, 1);
}

// Exactly half is enough: 2 of 4 passes (4 >= 4), 2 of 5 does not (4 < 5).
bool majority(std::int64_t count, const LookupAlbumRow& album) {
  return count >= 1 && times(count, 2) >= total(album);
}

std::optional<std::string> nonEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::vector<std::string> splitEach(const std::vector<std::string>& names, std::string_view at) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    for (std::string& piece : text::split(name, at)) out.push_back(std::move(piece));
  }
  return out;
}

bool sharesKey(const std::set<std::string>& a, const std::set<std::string>& b) {
  return std::any_of(a.begin(), a.end(), [&](const std::string& key) { return b.contains(key); });
}

}  // namespace

// A flag outranks the counts, and within each the order is album, EP, single. With 4 releases, 2
// counted as album and 2 as single, both reach half and the answer is "Album".
std::string primaryType(const LookupAlbumRow& album) {
  if (flagged(album, 'A')) return "Album";
  if (flagged(album, 'E')) return "EP";
  if (flagged(album, 'S')) return "Single";
  if (majority(album.album, album)) return "Album";
  if (majority(album.ep, album)) return "EP";
  if (majority(album.single, album)) return "Single";
  return "Other";
}

// Unlike the primary type, several can hold at once; they are listed in the order tested here.
std::vector<std::string> secondaryTypes(const LookupAlbumRow& album) {
  std::vector<std::string> types;
  if (flagged(album, 'C') || majority(album.compilation, album)) types.push_back("Compilation");
  if (flagged(album, 'M') || majority(album.mixed, album)) types.push_back("DJ-mix");
  // Without the flag, liveStrong needs at least 2 and 4 percent of the releases: 2 of 50 passes
  // (50 >= 50), 2 of 51 does not. When liveTitle reaches half, one liveStrong is enough, but
  // liveTitle alone never is.
  const bool live = flagged(album, 'L') ||
                    (album.liveStrong >= 2 && times(album.liveStrong, 25) >= total(album)) ||
                    (times(album.liveTitle, 2) >= total(album) && album.liveStrong >= 1);
  if (live) types.push_back("Live");
  if (flagged(album, 'O') || majority(album.soundtrack, album)) types.push_back("Soundtrack");
  return types;
}

ReleaseGroupRef releaseGroup(const Hit& hit) {
  const LookupAlbumRow& album = hit.album;
  ReleaseGroupRef group;
  group.id = std::string(kLookupIDPrefix) + album.group;
  group.title = ReleaseGroupRef::albumName(MusicBrainzStyle::styled(album.title));
  group.type = primaryType(album);
  group.primaryType = group.type;
  group.secondaryTypes = secondaryTypes(album);
  // The song's own date on this album goes first and the album's date fills in; firstReleaseDate
  // below takes the album's date alone.
  group.date = hit.song.date.empty() ? nonEmpty(album.date) : hit.song.date;
  group.firstReleaseDate = nonEmpty(album.date);
  if (album.various) group.isVariousArtists = true;
  // Nine tenths or more must be unofficial or promo: 9 of 10 passes (90 >= 90), 8 of 10 does not
  // (80 < 90).
  if (times(plus(album.unofficial, album.promo), 10) >= times(total(album), 9)) {
    group.isBootleg = true;
  }
  // A various-artists album gets neither credit mark; any other album gets exactly one.
  if (!album.various) {
    // A hit found through an alias counts as credited without comparing names, since its row is
    // stored under the alias key and not the searched name's key.
    if (hit.viaAlias || creditNames(album.credit, hit.song.artistKey, hit.song.credit)) {
      group.isCreditedToSongArtist = true;
    } else {
      group.isCreditedToOtherArtist = true;
    }
  }
  if (!album.musicBrainzLinks.empty()) group.musicBrainzLink = album.musicBrainzLinks.front();
  return group;
}

// Tries the cheap key comparisons first, then each name in the album credit.
bool creditNames(std::string_view albumCredit, std::string_view songArtistKey,
                 std::string_view songCredit) {
  const std::set<std::string> albumKeys = LookupKeys::artistKeys(albumCredit);
  if (albumKeys.contains(std::string(songArtistKey))) return true;
  if (sharesKey(LookupKeys::artistKeys(songCredit), albumKeys)) return true;
  // artistKeys yields only the whole credit and its lead artist, so later names need this split.
  // "A, B & C" gives the keys "a b and c" and "a"; split into "A", "B" and "C", it also matches
  // the song artist "c".
  std::vector<std::string> names = text::split(albumCredit, ", ");
  names = splitEach(splitEach(names, " & "), " / ");
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return LookupKeys::fullNameKey(name) == songArtistKey;
  });
}

// Keeps one row per title key and position, drops rows found on too few releases, and sorts the
// rest by position, then title key.
std::vector<LookupSongRow> mainReleaseRows(const std::vector<LookupSongRow>& rows,
                                           std::int64_t albumReleases) {
  std::map<std::string, std::size_t> kept;  // title key and position -> index in `chosen`
  std::vector<LookupSongRow> chosen;
  for (const LookupSongRow& row : rows) {
    const std::string key = row.titleKey + "\t" + row.position;
    const auto found = kept.find(key);
    if (found == kept.end()) {
      kept.emplace(key, chosen.size());
      chosen.push_back(row);
    } else if (row.releases > chosen[found->second].releases) {
      // The row with more releases takes over the slot of the earlier one; on a tie the first row
      // stays.
      chosen[found->second] = row;
    }
  }
  std::int64_t threshold = albumReleases;
  // Without an album count, the highest count among the chosen rows stands in for it.
  if (threshold < 1) {
    threshold = 0;
    for (const LookupSongRow& row : chosen) threshold = std::max(threshold, row.releases);
  }
  std::vector<LookupSongRow> main;
  for (LookupSongRow& row : chosen) {
    // A row must reach half the threshold: with 10 album releases a row on 5 stays and one on 4
    // goes. The test for at least 1 matters when the threshold is 0, which every row would
    // otherwise meet.
    if (row.releases >= 1 && times(row.releases, 2) >= threshold) main.push_back(std::move(row));
  }
  std::stable_sort(main.begin(), main.end(), [](const LookupSongRow& a, const LookupSongRow& b) {
    // Byte order of UTF-8 is code-point order.
    if (a.position != b.position) return a.position < b.position;
    return a.titleKey < b.titleKey;
  });
  return main;
}

}  // namespace orv::LookupFilesMapping
