// The catalogue client's album answers: an artist's id and albums, whether an
// album name was met, an album's track titles and first date, and a song's
// place on an album.

#include <algorithm>
#include <cmath>
#include <limits>

#include "catalogue/lookup_candidates.h"
#include "catalogue/lookup_counts.h"
#include "catalogue/lookup_files_client.h"
#include "catalogue/lookup_keys.h"
#include "catalogue/lookup_release_groups.h"
#include "catalogue/lookup_track_places.h"
#include "musicbrainz/musicbrainz_style.h"
#include "support/text.h"

namespace orv {
namespace {

// Answers questions about artists and albums from cached rows, album files and what the client has
// already met. An artist name becomes an id made of a prefix and a key, and albumReleaseGroups
// turns that id back into the key to list the albums. On the way it records each listed album and
// its artist key under the mutex; albumNameKnown relies wholly on such records, and
// releaseTrackTitles needs them to know whose rows to read. File reads stay outside the lock,
// because artistRows and contents take it themselves.
constexpr std::string_view kArtistPrefix = "lookup:artist:";

// Rows hold an unknown date as empty text; callers expect it to be absent.
std::optional<std::string> present(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Case-, diacritic- and width-folded words, joined by single spaces.
std::string nameKey(std::string_view name) {
  // Whatever is not a letter or number only separates words, so "AC/DC: Live!" and "ac dc live"
  // give the same key. Text with no letter or number gives an empty key.
  const std::u32string folded = text::toUtf32(text::foldAll(name));
  std::vector<std::string> words;
  std::u32string word;
  for (char32_t c : folded) {
    if (text::isLetterOrNumber(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(text::fromUtf32(word));
      word.clear();
    }
  }
  // The last word has no separator after it, so it is added here.
  if (!word.empty()) words.push_back(text::fromUtf32(word));
  return text::join(words, " ");
}

// True while unofficial and promotional releases make up less than nine tenths of the total. Of 10
// releases, 8 such pass (80 < 90) and 9 do not (90 < 90 is false). A total of 0 counts as 1, so
// the share has a base.
bool mostlyOfficial(const LookupAlbumRow& album) {
  const std::int64_t total = std::max<std::int64_t>(album.releases, 1);
  return LookupCounts::times(LookupCounts::plus(album.unofficial, album.promo), 10) <
         LookupCounts::times(total, 9);
}

// The gap between the file's duration and the nearest listed length: lengths 200 and 215 against
// 212 give 3. Without a usable duration or any length it is infinite, so that such rows compare
// equal and other criteria decide.
double distance(const std::vector<std::int64_t>& lengths, std::optional<double> fileDuration) {
  double nearest = std::numeric_limits<double>::infinity();
  if (!fileDuration || *fileDuration <= 0) return nearest;
  for (std::int64_t length : lengths) {
    nearest = std::min(nearest, std::abs(static_cast<double>(length) - *fileDuration));
  }
  return nearest;
}

}  // namespace

// Tries the name's own keys first, the full name ahead of the others, and takes the first that has
// songs. Only when none has any does it turn to aliases.
std::optional<std::string> LookupFilesClient::artistMBID(const std::string& name) {
  std::vector<std::string> keys;
  const std::string full = LookupKeys::fullNameKey(name);
  if (!full.empty()) keys.push_back(full);
  for (const std::string& key : LookupKeys::artistKeys(name)) {
    if (key != full) keys.push_back(key);
  }
  for (const std::string& key : keys) {
    if (!artistRows(key)->songs.empty()) return std::string(kArtistPrefix) + key;
  }

  std::set<std::string> aliases;
  for (const std::string& key : keys) aliases.merge(canonicalKeys(key));
  // The name's own keys were just found to have no songs, so they need no second look.
  for (const std::string& key : keys) aliases.erase(key);
  std::optional<std::string> best;
  std::int64_t bestWeight = 0;
  for (const std::string& alias : aliases) {
    // Only the artist's first file is read here, not the rows of every part, as a weight is all
    // that is needed.
    const Contents file = contents(LookupKeys::artistFile(alias));
    if (!file) continue;
    std::int64_t weight = 0;
    if (file->splits.contains(alias)) {
      weight = LookupCounts::most;  // a split artist outweighs any counted one
    } else {
      for (const LookupSongRow& song : file->songs) {
        if (song.artistKey == alias) weight = LookupCounts::plus(weight, song.releases);
      }
    }
    // The strict comparison means an alias without counted releases is never chosen, and of equal
    // weights the first in sorted order wins.
    if (weight > bestWeight) {
      best = alias;
      bestWeight = weight;
    }
  }
  if (!best) return std::nullopt;
  return std::string(kArtistPrefix) + *best;
}

std::vector<AlbumRef> LookupFilesClient::albumReleaseGroups(const std::string& artistMBID) {
  if (!artistMBID.starts_with(kArtistPrefix)) return {};
  const std::string key = artistMBID.substr(kArtistPrefix.size());
  // Read before the lock below is taken. Holding rows also keeps the album pointers collected next
  // valid, even if the cache drops the entry meanwhile.
  const auto rows = artistRows(key);

  std::vector<const LookupAlbumRow*> kept;  // by group: the map's order
  for (const auto& [group, album] : rows->albums) {
    if (LookupFilesMapping::primaryType(album) == "Album" && mostlyOfficial(album)) {
      kept.push_back(&album);
    }
  }
  const bool anyReissued = std::any_of(kept.begin(), kept.end(),
                                       [](const LookupAlbumRow* a) { return a->releases > 1; });
  // Where some album has more than one release, those with a single one are still listed but get
  // no studio or compilation mark. With release counts 5 and 1 the threshold is 2 and only the
  // first is marked; with 1 and 1 both are.
  const std::int64_t threshold = anyReissued ? 2 : 1;

  std::vector<AlbumRef> out;
  std::lock_guard lock(mutex_);
  for (const LookupAlbumRow* album : kept) {
    const auto name = ReleaseGroupRef::albumName(album->title);
    // An album without a usable name is neither listed nor remembered.
    if (!name) continue;
    AlbumRef ref;
    ref.id = std::string(kLookupIDPrefix) + album->group;
    ref.title = MusicBrainzStyle::styled(*name);
    ref.artistName = MusicBrainzStyle::styled(album->credit);
    ref.date = present(album->date);
    if (album->releases >= threshold) {
      const auto secondary = LookupFilesMapping::secondaryTypes(*album);
      ref.isStudio = secondary.empty();
      ref.isCompilation = secondary == std::vector<std::string>{"Compilation"};
    }
    // Remembered so that later questions about this album know its row and which artist's rows to
    // read.
    albumsSeen_.insert_or_assign(album->group, *album);
    groupArtists_[album->group].insert(key);
    out.push_back(std::move(ref));
  }
  return out;
}

bool LookupFilesClient::albumNameKnown(const std::string& name) {
  const std::string wanted = nameKey(name);
  // Without this, a name made only of punctuation would match any remembered title that also folds
  // to nothing.
  if (wanted.empty()) return false;
  std::lock_guard lock(mutex_);
  return std::any_of(albumsSeen_.begin(), albumsSeen_.end(),
                     [&](const auto& seen) { return nameKey(seen.second.title) == wanted; });
}

std::vector<std::string> LookupFilesClient::releaseTrackTitles(
    const std::string& releaseGroupMBID) {
  const auto groupID = group(releaseGroupMBID);
  if (!groupID) return {};
  std::set<std::string> artists;
  {
    // The keys are copied out so that the lock is free again before artistRows takes it. A group
    // not met before has no keys, and the answer is an empty list.
    std::lock_guard lock(mutex_);
    if (auto found = groupArtists_.find(*groupID); found != groupArtists_.end()) {
      artists = found->second;
    }
  }
  std::vector<LookupSongRow> songs;
  std::optional<LookupAlbumRow> album;
  for (const std::string& key : artists) {
    const auto rows = artistRows(key);
    for (const LookupSongRow& song : rows->songs) {
      if (song.group == *groupID) songs.push_back(song);
    }
    if (auto found = rows->albums.find(*groupID); !album && found != rows->albums.end()) {
      album = found->second;
    }
  }
  std::vector<std::string> titles;
  // When no artist's rows include the album, its release count is passed as 0.
  for (const LookupSongRow& row :
       LookupFilesMapping::mainReleaseRows(songs, album ? album->releases : 0)) {
    titles.push_back(row.title);
  }
  return titles;
}

std::optional<std::string> LookupFilesClient::firstReleaseDate(
    const std::string& releaseGroupMBID) {
  const auto groupID = group(releaseGroupMBID);
  if (!groupID) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    // A remembered album answers without a read, even if its date is empty and the answer
    // therefore absent.
    if (auto seen = albumsSeen_.find(*groupID); seen != albumsSeen_.end()) {
      return present(seen->second.date);
    }
  }
  const Contents file = contents(LookupKeys::albumFile(*groupID));
  if (!file) return std::nullopt;
  const auto album = file->albums.find(*groupID);
  if (album == file->albums.end()) return std::nullopt;
  return present(album->second.date);
}

// Finds a song's place from the album file's own list of places if there is one, otherwise by
// rebuilding the track list from artist rows. The fallback answers nothing when the rows give it
// too little to go on.
std::optional<AlbumTrackPlace> LookupFilesClient::albumTrackPlace(
    const std::string& releaseGroupMBID, const std::string& recordingID, const std::string& title,
    std::optional<double> fileDuration) {
  const auto groupID = group(releaseGroupMBID);
  if (!groupID) return std::nullopt;
  const auto id = LookupFilesMapping::RecordingID::parse(recordingID);
  // A recording id that parses takes precedence over the title passed in, both for the title key
  // and for the version.
  const std::string titleKey = id ? id->titleKey : LookupKeys::titleKey(title);
  const std::string version = id ? id->version : LookupFilesMapping::versionKey(title);

  if (const Contents file = contents(LookupKeys::albumFile(*groupID))) {
    const auto album = file->albums.find(*groupID);
    if (album != file->albums.end() && !album->second.songPlaces.empty()) {
      // Once the album file lists places, its answer is final, even when the song is not among
      // them.
      return LookupFilesMapping::place(album->second.songPlaces, titleKey, version, fileDuration);
    }
  }

  std::set<std::string> artists;
  if (id) {
    // The id names its artist keys itself, so this path works for an album the client has not met.
    artists.insert(id->keys.begin(), id->keys.end());
  } else {
    std::lock_guard lock(mutex_);
    if (auto found = groupArtists_.find(*groupID); found != groupArtists_.end()) {
      artists = found->second;
    }
  }
  std::vector<LookupSongRow> songs;
  std::optional<LookupAlbumRow> album;
  for (const std::string& key : artists) {
    const auto rows = artistRows(key);
    for (const LookupSongRow& song : rows->songs) {
      if (song.group == *groupID) songs.push_back(song);
    }
    if (auto found = rows->albums.find(*groupID); !album && found != rows->albums.end()) {
      album = found->second;
    }
  }
  // On a various-artists album, one artist's rows cannot give the whole track list, so no place is
  // worked out.
  if (!album || album->various) return std::nullopt;
  const bool credited = std::any_of(songs.begin(), songs.end(), [&](const LookupSongRow& song) {
    return LookupFilesMapping::creditNames(album->credit, song.artistKey, song.credit);
  });
  if (!credited) return std::nullopt;
  const double albumReleases = static_cast<double>(std::max<std::int64_t>(album->releases, 1));
  for (const LookupSongRow& song : songs) {
    // A song counted on far more releases than its album has makes the rows doubtful. For an album
    // with 4 releases the bound is 6, so a song with 7 ends the search.
    if (static_cast<double>(song.releases) > 1.5 * albumReleases) return std::nullopt;
  }

  std::vector<LookupSongRow> positioned;
  for (LookupSongRow& row : LookupFilesMapping::mainReleaseRows(songs, album->releases)) {
    if (!row.position.empty()) positioned.push_back(std::move(row));
  }
  std::vector<const LookupSongRow*> titled;
  std::vector<const LookupSongRow*> versioned;
  for (const LookupSongRow& row : positioned) {
    if (row.titleKey != titleKey) continue;
    // These pointers lead into positioned, which must not change from here on.
    titled.push_back(&row);
    if (LookupFilesMapping::versionKey(row.title) == version) versioned.push_back(&row);
  }
  // Rows of the same version are preferred; if there are none, any row with the same title key
  // will do.
  const std::vector<const LookupSongRow*>& pool = versioned.empty() ? titled : versioned;
  if (pool.empty()) return std::nullopt;
  const LookupSongRow* best = pool.front();
  for (const LookupSongRow* row : pool) {
    const double d = distance(row->lengths, fileDuration);
    const double bestDistance = distance(best->lengths, fileDuration);
    // The nearest length wins, then the larger release count, then the smaller position. Two
    // infinite distances are equal, so without a duration the release count decides first.
    if (d != bestDistance) {
      if (d < bestDistance) best = row;
    } else if (row->releases != best->releases) {
      if (row->releases > best->releases) best = row;
    } else if (row->position < best->position) {
      best = row;
    }
  }
  std::vector<std::string> positions;
  // The positions of all the album's kept rows go along, not just the matching ones, so that the
  // place is worked out against the whole list.
  for (const LookupSongRow& row : positioned) positions.push_back(row.position);
  return LookupFilesMapping::trackPlace(positions, best->position);
}

}  // namespace orv
