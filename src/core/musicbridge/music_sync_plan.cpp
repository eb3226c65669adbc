/*
 * Turns the library index and the remembered copies into cover work without keeping any state.
 * workList merges both sources into one list, batches cuts a list's length into index ranges, and
 * artworkProgressLine words the count between them.
 */
#include "musicbridge/music_sync_plan.h"

#include <algorithm>
#include <set>

#include "support/numbers.h"

namespace orv::MusicSyncPlan {

std::map<std::string, std::string> libraryIndex(const std::vector<MusicLibraryTrack>& tracks) {
  std::map<std::string, std::string> index;
  for (const MusicLibraryTrack& track : tracks) index.emplace(track.persistentID, track.path);
  return index;
}

std::vector<MusicCopies::Copy> workList(const std::vector<MusicLibraryTrack>& tracks,
                                        const std::vector<MusicCopies::Copy>& copies) {
  std::set<std::string> seen;
  // Seeding the set with the copies' IDs lets the one insert test below skip both remembered
  // copies and IDs that the library repeats.
  for (const MusicCopies::Copy& copy : copies) seen.insert(copy.persistentID);
  std::vector<MusicCopies::Copy> work;
  for (const MusicLibraryTrack& track : tracks) {
    if (seen.insert(track.persistentID).second) work.push_back({track.path, track.persistentID});
  }
  work.insert(work.end(), copies.begin(), copies.end());
  return work;
}

std::vector<Batch> batches(std::size_t count, std::size_t size) {
  std::vector<Batch> all;
  // With a size of zero, start would never advance and the loop would not end.
  if (size == 0) return all;
  for (std::size_t start = 0; start < count; start += size) {
    // 120 items by 50 give [0, 50), [50, 100) and [100, 120); a count of zero gives no batch.
    all.push_back({start, std::min(start + size, count)});
  }
  return all;
}

std::string artworkProgressLine(std::int64_t done, std::int64_t total, std::int64_t updated) {
  return "Syncing artwork… " + numbers::format(done) + " of " + numbers::format(total) + " (" +
         numbers::format(updated) + " updated)";
}

}  // namespace orv::MusicSyncPlan
