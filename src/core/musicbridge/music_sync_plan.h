#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "musicbridge/music_copies.h"
#include "musicbridge/music_records.h"

// The plan of one Sync to Music, worked out from Music's library index and
// the remembered copies: which files give covers to which tracks, in which
// batches, and the progress line between batches.
namespace orv::MusicSyncPlan {

// Cover work items per manifest and script run.
inline constexpr std::size_t batchSize = 50;

// Persistent ID -> path of the track's file; the first path wins when an ID
// repeats. Its keys are the library IDs of MusicCopies::syncPairs and the map
// itself is the copies' paths of MusicPushes::pushDetailsFromDisk.
std::map<std::string, std::string> libraryIndex(const std::vector<MusicLibraryTrack>& tracks);

// The library tracks that are not remembered copies, in the index's order
// (each ID once, with its own file), then the remembered copies in their
// stored order, each with its original file.
std::vector<MusicCopies::Copy> workList(const std::vector<MusicLibraryTrack>& tracks,
                                        const std::vector<MusicCopies::Copy>& copies);

// [start, end) of each batch of `count` items, in order.
struct Batch {
  std::size_t start = 0;
  std::size_t end = 0;
};
std::vector<Batch> batches(std::size_t count, std::size_t size = batchSize);

// "Syncing artwork… 50 of 120 (12 updated)".
std::string artworkProgressLine(std::int64_t done, std::int64_t total, std::int64_t updated);

}  // namespace orv::MusicSyncPlan
