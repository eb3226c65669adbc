#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/lookup_file_contents.h"
#include "catalogue/lookup_file_fetching.h"
#include "catalogue/lookup_hit.h"
#include "musicbrainz/musicbrainz_album_browsing.h"
#include "musicbrainz/musicbrainz_searching.h"

namespace orv {

// What the catalogue client keeps in memory at most, counted as
// LookupFileContents::memory() counts rows.
struct LookupMemoryLimits {
  std::size_t file = LookupFileContents::memoryLimit;  // the rows of one file
  std::size_t cachedFiles = 64u << 20;                 // the parsed files kept
  std::size_t artistRows = 32u << 20;                  // the rows of one artist key
  std::size_t cachedArtistRows = 64u << 20;            // the artist rows kept
};

// The music database answered from a folder of catalogue files instead of the
// MusicBrainz web service: the same two interfaces, the same candidate and
// release-group records, ids of its own ("lookup:artist:<key>" for an artist,
// "lookup:<group>" for an album, "lookup:" and nine fields for a recording).
//
// What it answers (the rest have no catalogue data and answer nothing):
//   searchRecordings (both), searchRecordingsOnRelease  the recording search
//   lookupRecording, artist(named:hasAlias:), songEditions
//   artistMBID, albumReleaseGroups, albumNameKnown
//   releaseTrackTitles, firstReleaseDate, albumTrackPlace
//   lookupByISRC, searchStudioAlbumRecordings, albumEditions, releaseFrontIDs:
//     empty; songTrackPlace, albumsHoldingSong: absent
//
// State. Parsed files are kept in a cache of `cacheLimit` files, least
// recently used out first; the rows of the 8 artist keys asked last are kept
// ready; and the client remembers what its searches, look-ups and album lists
// met (albums seen, each song's earliest date on an album, the artists of each
// album), which is all the album questions answer from. Nothing is forgotten
// while the client lives.
//
// Memory. Whatever the folder holds, what the client keeps and reads stays
// bounded (LookupMemoryLimits): a file's packed bytes (LookupFolderSource::
// byteLimit) and its rows are refused past their limits; one file is unpacked
// and parsed at a time; the cached files give way, least recently used first,
// past their limit, and so do the cached artist rows; one artist's rows are
// gathered one part file at a time and refused past their limit.
//
// Concurrency. Every operation may be called from any thread at the same time.
// The state is guarded by one mutex, which is never held while a file is read
// or unpacked: a missed file is read outside it, unpacked and parsed outside
// it too (one file at a time) and then stored (two callers that miss the same
// file both read it, the later one's result replacing the earlier). Each
// operation makes all its reads before it changes what the client remembers,
// so an operation that fails on a read leaves that state as it was. Failures
// are OrvellionError::ioFailure, only from a file that exists and cannot be
// read or unpacked or is refused past a limit (and from an artist's rows past
// theirs); a missing file is no failure.
class LookupFilesClient final : public MusicBrainzSearching, public MusicBrainzAlbumBrowsing {
 public:
  // The rows of one artist key, gathered across its part files.
  struct ArtistRows {
    std::vector<LookupSongRow> songs;              // in file order
    std::map<std::string, LookupAlbumRow> albums;  // of the groups those songs name
  };

  static constexpr std::size_t defaultCacheLimit = 64;
  static constexpr std::size_t artistRowsLimit = 8;

  explicit LookupFilesClient(std::shared_ptr<LookupFileFetching> source,
                             std::size_t cacheLimit = defaultCacheLimit,
                             LookupMemoryLimits limits = {});

  // MusicBrainzSearching
  std::vector<Candidate> searchRecordings(const std::string& title,
                                          const std::optional<std::string>& artist,
                                          std::int64_t limit) override;
  std::vector<Candidate> lookupByISRC(const std::string& isrc) override;
  std::optional<Candidate> lookupRecording(const std::string& recordingID) override;
  std::vector<Candidate> searchRecordings(const std::string& title,
                                          const std::optional<std::string>& artist,
                                          std::int64_t limit,
                                          const std::optional<LengthRange>& lengthRange) override;
  std::vector<Candidate> searchStudioAlbumRecordings(
      const std::string& title, const std::optional<std::string>& artist, std::int64_t limit,
      const std::optional<LengthRange>& lengthRange) override;
  std::vector<Candidate> searchRecordingsOnRelease(
      const std::string& title, const std::optional<std::string>& artist,
      const std::string& release, std::int64_t limit,
      const std::optional<LengthRange>& lengthRange) override;
  std::optional<AlbumEditions> songEditions(const std::string& releaseGroupID,
                                            const std::string& title,
                                            const std::optional<LengthRange>& lengthRange) override;
  bool artist(const std::string& named, const std::string& hasAlias) override;
  std::optional<AlbumTrackPlace> songTrackPlace(const std::string& releaseGroupMBID,
                                                const std::string& recordingID,
                                                const std::string& title,
                                                std::optional<double> fileDuration) override;

  // MusicBrainzAlbumBrowsing
  std::optional<std::string> artistMBID(const std::string& name) override;
  std::vector<AlbumRef> albumReleaseGroups(const std::string& artistMBID) override;
  std::vector<std::string> releaseTrackTitles(const std::string& releaseGroupMBID) override;
  std::optional<std::string> firstReleaseDate(const std::string& releaseGroupMBID) override;
  std::optional<AlbumTrackPlace> albumTrackPlace(const std::string& releaseGroupMBID,
                                                 const std::string& recordingID,
                                                 const std::string& title,
                                                 std::optional<double> fileDuration) override;
  std::vector<AlbumTrackNumbers::Entry> albumEditions(const std::string& releaseGroupMBID,
                                                      const std::string& title,
                                                      std::optional<double> fileDuration) override;
  bool albumNameKnown(const std::string& name) override;
  std::vector<std::string> releaseFrontIDs(const std::string& releaseGroupMBID) override;
  std::optional<std::set<std::string>> albumsHoldingSong(const std::vector<std::string>& titles,
                                                         const std::vector<std::string>& among,
                                                         const std::string& artistMBID) override;

  // The recording search: by title and artist keys (through the artist's
  // aliases when its own keys find nothing), or by the title index when no
  // artist is given; the candidates in steady order, at most `limit`.
  std::vector<Candidate> search(const std::string& title, const std::optional<std::string>& artist,
                                std::int64_t limit, const std::optional<LengthRange>& lengthRange,
                                const std::optional<std::string>& onlyAlbum);

  // The group of a catalogue album id ("lookup:" + group, no "|", not an
  // artist id); absent for every other text.
  static std::optional<std::string> group(const std::string& id);

  std::size_t cacheLimit() const { return cacheLimit_; }

 private:
  using Contents = std::shared_ptr<const LookupFileContents>;
  using Hits = std::vector<LookupFilesMapping::Hit>;
  struct GatheredRows {
    std::shared_ptr<const ArtistRows> rows;
    std::size_t memory = 0;
  };

  // --- File access (lookup_files_client.cpp).
  // The parsed file, absent when it does not exist.
  Contents contents(const std::string& name);
  std::shared_ptr<const ArtistRows> artistRows(const std::string& artistKey);
  GatheredRows gatheredRows(const std::string& artistKey);
  // Drops the least recently used files, or rows, past the cache's limits;
  // the newest stays. Called with the lock held.
  void trimCachesLocked();

  // --- Search blocks (lookup_files_client_search.cpp).
  Hits songHits(const std::string& artistKey, const std::string& titleKey, bool viaAlias);
  std::set<std::string> canonicalKeys(const std::string& artistKey);
  // Takes the lock itself; never reads.
  void remember(const Hits& hits);
  void rememberLocked(const Hits& hits);

  std::shared_ptr<LookupFileFetching> source_;
  const std::size_t cacheLimit_;
  const LookupMemoryLimits limits_;

  mutable std::mutex mutex_;
  // Unpacking and parsing take this, never with mutex_ held.
  std::mutex unpacking_;
  struct CachedFile {
    Contents contents;
    std::size_t memory = 0;
    std::list<std::string>::iterator order;
  };
  std::map<std::string, CachedFile> cache_;
  std::list<std::string> cacheOrder_;  // least recently used first
  std::size_t cacheMemory_ = 0;
  struct CachedRows {
    std::shared_ptr<const ArtistRows> rows;
    std::size_t memory = 0;
    std::list<std::string>::iterator order;
  };
  std::map<std::string, CachedRows> artistRowsCache_;
  std::list<std::string> artistRowsOrder_;
  std::size_t artistRowsMemory_ = 0;
  std::map<std::string, LookupAlbumRow> albumsSeen_;
  std::map<std::string, std::map<std::string, std::string>> songDatesSeen_;
  std::map<std::string, std::set<std::string>> groupArtists_;
};

}  // namespace orv
