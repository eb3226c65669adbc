// The catalogue client's files: the cache of parsed files, the rows of one
// artist across its part files, and the requirements the catalogue has no
// data for.

#include "catalogue/lookup_files_client.h"

#include <utility>

#include "catalogue/lookup_keys.h"
#include "catalogue/lookup_xz.h"
#include "support/orvellion_error.h"
#include "support/text.h"

namespace orv {

LookupFilesClient::LookupFilesClient(std::shared_ptr<LookupFileFetching> source,
                                     std::size_t cacheLimit)
    : source_(std::move(source)), cacheLimit_(cacheLimit < 1 ? 1 : cacheLimit) {}

LookupFilesClient::Contents LookupFilesClient::contents(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    if (auto found = cache_.find(name); found != cache_.end()) {
      cacheOrder_.splice(cacheOrder_.end(), cacheOrder_, found->second.order);
      return found->second.contents;
    }
  }
  const std::optional<Bytes> bytes = source_->fileData(name);
  if (!bytes) return nullptr;  // not cached: asked again next time
  Contents parsed;
  try {
    parsed = std::make_shared<const LookupFileContents>(
        LookupFileContents::parse(LookupXZ::decode(bytes->span())));
  } catch (const OrvellionError& e) {
    throw OrvellionError::ioFailure("catalogue file " + name + ".xz: " + e.text());
  }

  std::lock_guard lock(mutex_);
  if (auto found = cache_.find(name); found != cache_.end()) {
    // Another caller stored it meanwhile: the later result replaces it.
    found->second.contents = parsed;
    cacheOrder_.splice(cacheOrder_.end(), cacheOrder_, found->second.order);
    return parsed;
  }
  cacheOrder_.push_back(name);
  cache_.emplace(name, CachedFile{parsed, std::prev(cacheOrder_.end())});
  if (cacheOrder_.size() > cacheLimit_) {
    cache_.erase(cacheOrder_.front());
    cacheOrder_.pop_front();
  }
  return parsed;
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
  auto rows = std::make_shared<ArtistRows>();
  if (!artistKey.empty()) {
    std::vector<Contents> scanned;
    if (Contents file = contents(LookupKeys::artistFile(artistKey))) {
      if (auto split = file->splits.find(artistKey); split != file->splits.end()) {
        for (std::int64_t part = 0; part < split->second; ++part) {
          if (Contents piece = contents(LookupKeys::artistPartFile(artistKey, part))) {
            scanned.push_back(std::move(piece));
          }
        }
      } else {
        scanned.push_back(std::move(file));
      }
    }
    for (const Contents& file : scanned) {
      for (const LookupSongRow& song : file->songs) {
        if (song.artistKey != artistKey) continue;
        rows->songs.push_back(song);
        if (rows->albums.contains(song.group)) continue;
        if (auto album = file->albums.find(song.group); album != file->albums.end()) {
          rows->albums.emplace(song.group, album->second);
        }
      }
    }
  }

  std::lock_guard lock(mutex_);
  if (auto found = artistRowsCache_.find(artistKey); found != artistRowsCache_.end()) {
    found->second.rows = rows;
    artistRowsOrder_.splice(artistRowsOrder_.end(), artistRowsOrder_, found->second.order);
    return rows;
  }
  artistRowsOrder_.push_back(artistKey);
  artistRowsCache_.emplace(artistKey, CachedRows{rows, std::prev(artistRowsOrder_.end())});
  if (artistRowsOrder_.size() > artistRowsLimit) {
    artistRowsCache_.erase(artistRowsOrder_.front());
    artistRowsOrder_.pop_front();
  }
  return rows;
}

std::optional<std::string> LookupFilesClient::group(const std::string& id) {
  if (!text::startsWith(id, kLookupIDPrefix) || text::startsWith(id, "lookup:artist:")) {
    return std::nullopt;
  }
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
  return search(title, artist, limit, lengthRange, release);
}

// --- What the catalogue holds no data for.

std::vector<Candidate> LookupFilesClient::lookupByISRC(const std::string&) {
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
  return std::nullopt;
}

}  // namespace orv
