/*
 * Checks the planning side of a library sync on plain lists: indexing tracks by ID, merging them
 * with known copies into one work list, and cutting the cover work into batches with a progress
 * line.
 */
#include "musicbridge/music_sync_plan.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Copies = std::vector<MusicCopies::Copy>;

TEST(MusicSyncPlan, TheIndexKeepsTheFirstPathOfAnId) {
  const auto index =
      MusicSyncPlan::libraryIndex({{"/a.mp3", "A1"}, {"/b.mp3", "B2"}, {"/a2.mp3", "A1"}});
  EXPECT_EQ(index, (std::map<std::string, std::string>{{"A1", "/a.mp3"}, {"B2", "/b.mp3"}}));
}

TEST(MusicSyncPlan, CopiesAreSyncedOnceFromTheirOriginals) {
  // C9 is listed under its original's path, not the one in the library, and moves behind the plain
  // tracks. The second A1 is dropped.
  const std::vector<MusicLibraryTrack> tracks = {
      {"/own.mp3", "A1"}, {"/Media/copy.mp3", "C9"}, {"/b.mp3", "B2"}, {"/again.mp3", "A1"}};
  const Copies copies = {{"/Users/u/original.mp3", "C9"}};
  EXPECT_EQ(MusicSyncPlan::workList(tracks, copies),
            (Copies{{"/own.mp3", "A1"}, {"/b.mp3", "B2"}, {"/Users/u/original.mp3", "C9"}}));
}

TEST(MusicSyncPlan, CoversGoInBatchesOfFifty) {
  const auto ends = [](std::size_t count) {
    std::vector<std::pair<std::size_t, std::size_t>> all;
    for (const auto& batch : MusicSyncPlan::batches(count))
      all.emplace_back(batch.start, batch.end);
    return all;
  };
  using Ends = std::vector<std::pair<std::size_t, std::size_t>>;
  // Each end is exclusive and is the next start, so no item is skipped or done twice.
  EXPECT_EQ(ends(120), (Ends{{0, 50}, {50, 100}, {100, 120}}));
  EXPECT_EQ(ends(50), (Ends{{0, 50}}));
  EXPECT_EQ(ends(51), (Ends{{0, 50}, {50, 51}}));
  EXPECT_EQ(ends(0), Ends{});
  EXPECT_EQ(MusicSyncPlan::artworkProgressLine(100, 120, 37),
            "Syncing artwork… 100 of 120 (37 updated)");
}

}  // namespace
}  // namespace orv
