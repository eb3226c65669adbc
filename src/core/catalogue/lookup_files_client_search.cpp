// The catalogue client's recording search and its blocks: the song join of
// an artist key and a title key, the alias look-up, and what a search
// remembers for the album questions asked later.

#include <algorithm>

#include "catalogue/lookup_candidates.h"
#include "catalogue/lookup_counts.h"
#include "catalogue/lookup_files_client.h"
#include "catalogue/lookup_keys.h"
#include "support/text.h"

namespace orv {
namespace {

// The most title-index artists one search reads.
constexpr std::size_t kIndexArtists = 30;

// Hits that go to candidates() in one call, with the artist keys they were found under. A search
// by title alone makes one group per artist, so different artists' rows are not handed over
// together.
struct HitGroup {
  std::vector<std::string> keys;
  std::vector<LookupFilesMapping::Hit> hits;
};

std::int64_t releasesOf(const std::vector<LookupFilesMapping::Hit>& hits) {
  std::int64_t total = 0;
  for (const auto& hit : hits) total = LookupCounts::plus(total, hit.song.releases);
  return total;
}

// More release groups first, then recording ids in text order; stable.
void steadyOrder(std::vector<Candidate>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     if (a.releaseGroups.size() != b.releaseGroups.size()) {
                       return a.releaseGroups.size() > b.releaseGroups.size();
                     }
                     return a.recordingID < b.recordingID;
                   });
}

}  // namespace

// With an artist, the name's own keys are tried first and alias keys only when those find nothing.
// Without one, the title index supplies the artists. All file reads come before the lock is taken
// and the candidates are made.
std::vector<Candidate> LookupFilesClient::search(const std::string& title,
                                                 const std::optional<std::string>& artist,
                                                 std::int64_t limit,
                                                 const std::optional<LengthRange>& lengthRange,
                                                 const std::optional<std::string>& onlyAlbum) {
  const std::string titleKey = LookupKeys::titleKey(title);
  if (titleKey.empty()) return {};

  std::vector<HitGroup> groups;
  if (const auto name = text::trimmedNonEmpty(artist); !name) {
    std::vector<LookupTitleArtist> entries;
    if (Contents index = contents(LookupKeys::titleIndexFile(titleKey))) {
      // A file is named by 16 bits of a checksum, so it can hold other title keys too; the full
      // key picks the right entry.
      if (auto found = index->titleArtists.find(titleKey); found != index->titleArtists.end()) {
        entries = found->second;
      }
    }
    // Sorting comes before the cut, so the artists kept are those with the most releases; the key
    // breaks ties and keeps the choice the same on each run.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LookupTitleArtist& a, const LookupTitleArtist& b) {
                       if (a.releases != b.releases) return a.releases > b.releases;
                       return a.artistKey < b.artistKey;
                     });
    if (entries.size() > kIndexArtists) entries.resize(kIndexArtists);
    for (const LookupTitleArtist& entry : entries) {
      Hits hits = songHits(entry.artistKey, titleKey, false);
      if (!hits.empty()) groups.push_back({{entry.artistKey}, std::move(hits)});
    }
  } else {
    // "A & B" gives the keys "a" and "a and b", in that order. The hits of both are pooled into
    // one group.
    const std::set<std::string> keySet = LookupKeys::artistKeys(*name);
    const std::vector<std::string> keys(keySet.begin(), keySet.end());
    Hits direct;
    for (const std::string& key : keys) {
      Hits hits = songHits(key, titleKey, false);
      direct.insert(direct.end(), hits.begin(), hits.end());
    }
    if (!direct.empty()) {
      groups.push_back({keys, std::move(direct)});
    } else {
      std::set<std::string> aliases;
      for (const std::string& key : keys) aliases.merge(canonicalKeys(key));
      // The name's own keys have just been searched without a hit, so reading them again as
      // aliases would be useless.
      for (const std::string& key : keys) aliases.erase(key);
      std::optional<HitGroup> best;
      std::int64_t bestReleases = 0;
      for (const std::string& alias : aliases) {
        Hits hits = songHits(alias, titleKey, true);
        const std::int64_t releases = releasesOf(hits);
        // Only one alias is kept, the one whose hits have the most releases. With totals 4, 9 and
        // 9 the second wins, as a tie does not replace it; an alias with a total of 0 is not
        // taken.
        if (releases > bestReleases) {
          best = HitGroup{{alias}, std::move(hits)};
          bestReleases = releases;
        }
      }
      if (best) groups.push_back(std::move(*best));
    }
  }

  // Every read is made; now what was met is remembered.
  std::vector<Candidate> found;
  {
    // One lock spans all groups, so songEditions, which takes the same mutex, sees either none or
    // all of this search. Hits are stored before the length range, album and limit apply, so
    // albums left out of the answer can still be asked about.
    std::lock_guard lock(mutex_);
    for (const HitGroup& group : groups) rememberLocked(group.hits);
  }
  for (const HitGroup& group : groups) {
    auto made =
        LookupFilesMapping::candidates(group.hits, group.keys, titleKey, lengthRange, onlyAlbum);
    found.insert(found.end(), std::make_move_iterator(made.begin()),
                 std::make_move_iterator(made.end()));
  }
  steadyOrder(found);
  // Tested before the cast below, where a negative limit would turn into a huge unsigned number
  // and cut nothing.
  if (limit <= 0) return {};
  if (static_cast<std::uint64_t>(limit) < found.size())
    found.resize(static_cast<std::size_t>(limit));
  return found;
}

// Joins the song rows of one artist key and title key with their album rows. An empty key or an
// absent file gives no hits; viaAlias is only copied into each hit.
LookupFilesClient::Hits LookupFilesClient::songHits(const std::string& artistKey,
                                                    const std::string& titleKey, bool viaAlias) {
  if (artistKey.empty()) return {};
  Contents file = contents(LookupKeys::artistFile(artistKey));
  if (!file) return {};
  // A split artist has its songs in part files, and the title key's checksum picks the part: a
  // checksum of 1003 with 4 parts gives part 3, the file ending in "-03". The part file replaces
  // the first one, so both songs and albums are read from it.
  if (auto split = file->splits.find(artistKey); split != file->splits.end()) {
    file = contents(LookupKeys::artistPartFile(artistKey, titleKey, split->second));
    if (!file) return {};
  }
  Hits hits;
  for (const LookupSongRow& song : file->songs) {
    // Artists whose keys share the 16 checksum bits share a file, so both full keys must be
    // compared.
    if (song.artistKey != artistKey || song.titleKey != titleKey) continue;
    const auto album = file->albums.find(song.group);
    // A hit needs both rows, so a song whose album row is not in the same file is passed over.
    if (album == file->albums.end()) continue;
    hits.push_back(LookupFilesMapping::Hit{song, album->second, viaAlias});
  }
  return hits;
}

// Collects the canonical keys of the name rows that list this key as a variant. The key itself is
// left out, so the result is empty for a name that is already canonical.
std::set<std::string> LookupFilesClient::canonicalKeys(const std::string& artistKey) {
  std::set<std::string> keys;
  if (artistKey.empty()) return keys;
  const Contents file = contents(LookupKeys::artistFile(artistKey));
  if (!file) return keys;
  for (const LookupNameRow& name : file->names) {
    if (name.variantKey == artistKey && name.canonicalKey != artistKey) {
      keys.insert(name.canonicalKey);
    }
  }
  return keys;
}

void LookupFilesClient::remember(const Hits& hits) {
  std::lock_guard lock(mutex_);
  rememberLocked(hits);
}

// The caller must hold mutex_. The latest album row replaces an earlier one, while the artist keys
// of a group add up.
void LookupFilesClient::rememberLocked(const Hits& hits) {
  for (const auto& hit : hits) {
    albumsSeen_.insert_or_assign(hit.album.group, hit.album);
    groupArtists_[hit.album.group].insert(hit.song.artistKey);
    auto& dates = songDatesSeen_[hit.song.group];
    const auto stored = dates.find(hit.song.titleKey);
    // Keeps the earliest known date per group and title key. An empty date gives way to whatever
    // comes next but never replaces a known one: "", "1999-05", "1998", "" ends as "1998". Dates
    // are compared as text, which is time order when the year comes first.
    if (stored == dates.end() || stored->second.empty()) {
      dates.insert_or_assign(hit.song.titleKey, hit.song.date);
    } else if (!hit.song.date.empty() && hit.song.date < stored->second) {
      stored->second = hit.song.date;
    }
  }
}

}  // namespace orv
