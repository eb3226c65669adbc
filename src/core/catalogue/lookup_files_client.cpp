// The catalogue client's files: the cache of parsed files, the rows of one
// artist across its part files, and the requirements the catalogue has no
// data for.

#include "catalogue/lookup_files_client.h"

#include <utility>

#include "catalogue/lookup_keys.h"
#include "catalogue/lookup_xz.h"
#include "support/log.h"
#include "support/orvellion_error.h"
#include "support/text.h"

namespace orv {
namespace {

// Reads, parses and keeps the catalogue's files for the client. A look-up by artist key goes
// through artistRows, then gatheredRows, then contents, which asks the source for the bytes. Both
// caches share one mutex and one shape: a map of entries, a list of names in order of use, and a
// running memory count, which must change together. Reads happen between two short locked
// stretches, one to look in the cache and one to store. The recording searches all end in search,
// and the questions the catalogue has no data for answer at once.
constexpr std::string_view kLogCategory = "catalogue";

// Drops the least recently used entries while more than `count` are kept or,
// the newest aside, while they take more than `memoryLimit`.
template <class Cache>
void dropOldest(Cache& cache, std::list<std::string>& order, std::size_t& memory, std::size_t count,
                std::size_t memoryLimit) {
  // With a limit of 64 MB and entries of 40, 30 and 10 MB, oldest first, the sum of 80 drops the
  // first and stops at 40. A single entry of 70 MB stays.
  while (order.size() > count || (order.size() > 1 && memory > memoryLimit)) {
    const auto oldest = cache.find(order.front());
    // The three must agree: the name in front has to be in the map, as the found iterator is used
    // unchecked. The memory is subtracted before the erase makes that iterator invalid.
    memory -= oldest->second.memory;
    cache.erase(oldest);
    order.pop_front();
  }
}

}  // namespace

// A limit of 0 becomes 1, since trimming with 0 would drop the entry that was just stored.
LookupFilesClient::LookupFilesClient(std::shared_ptr<LookupFileFetching> source,
                                     std::size_t cacheLimit, LookupMemoryLimits limits)
    : source_(std::move(source)), cacheLimit_(cacheLimit < 1 ? 1 : cacheLimit), limits_(limits) {}

LookupFilesClient::Contents LookupFilesClient::contents(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    if (auto found = cache_.find(name); found != cache_.end()) {
      // Splicing moves the node to the back without invalidating iterators, so the position saved
      // in the entry stays right.
      cacheOrder_.splice(cacheOrder_.end(), cacheOrder_, found->second.order);
      return found->second.contents;
    }
  }
  // The lock is released by now, so a slow read does not hold up other callers. An error thrown by
  // the source passes on unchanged; only a parse error gets the file name added below.
  const std::optional<Bytes> bytes = source_->fileData(name);
  if (!bytes) return nullptr;  // not cached: asked again next time
  Contents parsed;
  std::size_t memory = 0;
  try {
    // One file at a time: the rows being built are the largest part of what
    // a read costs, and the limits bound one file's.
    std::lock_guard unpacking(unpacking_);
    auto contents =
        std::make_shared<LookupFileContents>(LookupFileContents::read(bytes->span(), limits_.file));
    memory = contents->memory();
    parsed = std::move(contents);
  } catch (const OrvellionError& e) {
    // A refused or damaged file is logged and thrown but not cached, so the next request tries it
    // again.
    const std::string problem = "catalogue file " + name + ".xz: " + e.text();
    Log::error(kLogCategory, problem);
    throw OrvellionError::ioFailure(problem);
  }

  std::lock_guard lock(mutex_);
  if (auto found = cache_.find(name); found != cache_.end()) {
    // Another caller stored it meanwhile: the later result replaces it.
    cacheMemory_ = cacheMemory_ - found->second.memory + memory;
    found->second.contents = parsed;
    found->second.memory = memory;
    cacheOrder_.splice(cacheOrder_.end(), cacheOrder_, found->second.order);
  } else {
    // The name goes into the list first, because the entry saves the iterator to that last node.
    cacheOrder_.push_back(name);
    cache_.emplace(name, CachedFile{parsed, memory, std::prev(cacheOrder_.end())});
    cacheMemory_ += memory;
  }
  // Trimming may drop files that other callers still use; their shared pointers keep those alive.
  trimCachesLocked();
  return parsed;
}

// Collects the rows of one key, with the albums they name, and counts their memory on the way. It
// takes no lock itself, as contents locks the mutex and the mutex is not recursive.
LookupFilesClient::GatheredRows LookupFilesClient::gatheredRows(const std::string& artistKey) {
  auto rows = std::make_shared<ArtistRows>();
  std::size_t memory = 0;
  // Each file is scanned as soon as it is read and then let go, so that an
  // artist spread over thousands of parts holds one of them at a time.
  const auto scan = [&](const LookupFileContents& file) {
    for (const LookupSongRow& song : file.songs) {
      // A file can hold rows of other artist keys, so each row is checked.
      if (song.artistKey != artistKey) continue;
      rows->songs.push_back(song);
      memory += lookupMemoryOf(song);
      // An album row is copied and counted once per group. If this file lacks it, a later part
      // that has it can still supply it.
      if (!rows->albums.contains(song.group)) {
        if (auto album = file.albums.find(song.group); album != file.albums.end()) {
          rows->albums.emplace(song.group, album->second);
          memory += lookupMemoryOf(album->second) + sizeof song.group + song.group.size();
        }
      }
      // Checked after each song, so the limit is overrun by at most one song and its album. The
      // throw leaves before artistRows stores anything.
      if (memory > limits_.artistRows) {
        // Told as a refused file is: a refusal is no miss.
        const std::string problem = "the catalogue's rows of the artist key \"" + artistKey +
                                    "\" take more than " + LookupXZ::sizeText(limits_.artistRows) +
                                    " of memory";
        Log::error(kLogCategory, problem);
        throw OrvellionError::ioFailure(problem);
      }
    }
  };
  if (!artistKey.empty()) {
    if (Contents file = contents(LookupKeys::artistFile(artistKey))) {
      // A key listed in splits has its rows in part files instead: a count of 3 reads parts 0, 1
      // and 2. A part that does not exist is skipped.
      const auto split = file->splits.find(artistKey);
      if (split == file->splits.end()) {
        scan(*file);
      } else {
        const std::int64_t parts = split->second;
        // The count was copied out first, since the iterator must not be used once the file is let
        // go.
        file.reset();
        for (std::int64_t part = 0; part < parts; ++part) {
          if (Contents piece = contents(LookupKeys::artistPartFile(artistKey, part))) scan(*piece);
        }
      }
    }
  }
  return {std::move(rows), memory};
}

std::shared_ptr<const LookupFilesClient::ArtistRows> LookupFilesClient::artistRows(
    const std::string& artistKey) {
  {
    std::lock_guard lock(mutex_);
    if (auto found = artistRowsCache_.find(artistKey); found != artistRowsCache_.end()) {
      artistRowsOrder_.splice(artistRowsOrder_.end(), artistRowsOrder_, found->second.order);
      return found->second.rows;
    }
  }
  // Gathered without the lock. A key with no file gives an empty result, not null, and that is
  // cached too, unlike a missing file in contents.
  GatheredRows gathered = gatheredRows(artistKey);

  std::lock_guard lock(mutex_);
  if (auto found = artistRowsCache_.find(artistKey); found != artistRowsCache_.end()) {
    // Two callers can gather the same key at once; the later one swaps its share of the sum. With
    // 10 in all, an old 4 and a new 6, the sum becomes 12.
    artistRowsMemory_ = artistRowsMemory_ - found->second.memory + gathered.memory;
    found->second.rows = gathered.rows;
    found->second.memory = gathered.memory;
    artistRowsOrder_.splice(artistRowsOrder_.end(), artistRowsOrder_, found->second.order);
  } else {
    artistRowsOrder_.push_back(artistKey);
    artistRowsCache_.emplace(
        artistKey, CachedRows{gathered.rows, gathered.memory, std::prev(artistRowsOrder_.end())});
    artistRowsMemory_ += gathered.memory;
  }
  trimCachesLocked();
  return gathered.rows;
}

void LookupFilesClient::trimCachesLocked() {
  dropOldest(cache_, cacheOrder_, cacheMemory_, cacheLimit_, limits_.cachedFiles);
  dropOldest(artistRowsCache_, artistRowsOrder_, artistRowsMemory_, artistRowsLimit,
             limits_.cachedArtistRows);
}

std::optional<std::string> LookupFilesClient::group(const std::string& id) {
  if (!text::startsWith(id, kLookupIDPrefix) || text::startsWith(id, "lookup:artist:")) {
    return std::nullopt;
  }
  // "lookup:abc" gives "abc", while "lookup:a|b" is no album id and "lookup:" alone would give an
  // empty group.
  if (id.find('|') != std::string::npos || id.size() == kLookupIDPrefix.size()) {
    return std::nullopt;
  }
  return id.substr(kLookupIDPrefix.size());
}

// --- The recording searches.

std::vector<Candidate> LookupFilesClient::searchRecordings(const std::string& title,
                                                           const std::optional<std::string>& artist,
                                                           std::int64_t limit) {
  return search(title, artist, limit, std::nullopt, std::nullopt);
}

std::vector<Candidate> LookupFilesClient::searchRecordings(
    const std::string& title, const std::optional<std::string>& artist, std::int64_t limit,
    const std::optional<LengthRange>& lengthRange) {
  return search(title, artist, limit, lengthRange, std::nullopt);
}

std::vector<Candidate> LookupFilesClient::searchRecordingsOnRelease(
    const std::string& title, const std::optional<std::string>& artist, const std::string& release,
    std::int64_t limit, const std::optional<LengthRange>& lengthRange) {
  // The release goes in as the only album to search; the two searches above pass none.
  return search(title, artist, limit, lengthRange, release);
}

// --- What the catalogue holds no data for.

std::vector<Candidate> LookupFilesClient::lookupByISRC(const std::string&) {
  // The answers from here on ignore their arguments, read no file and take no lock, so they cannot
  // fail on a read.
  return {};
}

std::vector<Candidate> LookupFilesClient::searchStudioAlbumRecordings(
    const std::string&, const std::optional<std::string>&, std::int64_t,
    const std::optional<LengthRange>&) {
  return {};
}

std::optional<AlbumTrackPlace> LookupFilesClient::songTrackPlace(const std::string&,
                                                                 const std::string&,
                                                                 const std::string&,
                                                                 std::optional<double>) {
  return std::nullopt;
}

std::vector<AlbumTrackNumbers::Entry> LookupFilesClient::albumEditions(const std::string&,
                                                                       const std::string&,
                                                                       std::optional<double>) {
  return {};
}

std::vector<std::string> LookupFilesClient::releaseFrontIDs(const std::string&) {
  return {};
}

std::optional<std::set<std::string>> LookupFilesClient::albumsHoldingSong(
    const std::vector<std::string>&, const std::vector<std::string>&, const std::string&) {
  // Absent rather than an empty set, so that a caller can tell "no data" from "on none of these
  // albums".
  return std::nullopt;
}

}  // namespace orv
