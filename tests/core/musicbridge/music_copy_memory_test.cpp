#include "musicbridge/music_copy_memory.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(MusicCopyMemory, RemembersAndForgetsCopiesInTheSettings) {
  InMemorySettingsStore settings;
  MusicCopyMemory memory(settings);
  EXPECT_EQ(memory.persistentID("/a.mp3"), std::nullopt);

  memory.rememberMusicCopy("/a.mp3", "A1");
  memory.rememberMusicCopy("/b.mp3", "B2");
  memory.rememberMusicCopy("/System/Volumes/Data/a.mp3", "A2");
  EXPECT_EQ(settings.string("OrvellionMusicCopies"),
            R"([["/b.mp3","B2"],["/System/Volumes/Data/a.mp3","A2"]])");
  EXPECT_EQ(memory.persistentID("/a.mp3"), "A2");

  memory.rememberCarried({{"/a.mp3", {"name", "artist"}}, {"/b.mp3", {"genre"}}});
  EXPECT_EQ(settings.string("OrvellionMusicCopyFields"),
            R"({"/a.mp3":["artist","name"],"/b.mp3":["genre"]})");

  // Music no longer holds the copy: the row and its carried fields go.
  memory.rememberMusicCopy("/a.mp3", std::nullopt);
  EXPECT_EQ(memory.persistentID("/a.mp3"), std::nullopt);
  EXPECT_EQ(settings.string("OrvellionMusicCopies"), R"([["/b.mp3","B2"]])");
  EXPECT_EQ(settings.string("OrvellionMusicCopyFields"), R"({"/b.mp3":["genre"]})");
}

TEST(MusicCopyMemory, AnAddedSongIsRememberedOnlyWhenMusicCopiedIt) {
  using R = MusicRevealResult;
  InMemorySettingsStore settings;
  MusicCopyMemory memory(settings);
  memory.rememberMusicCopy("/Users/u/a.mp3", "OLD");
  const struct {
    MusicAdded added;
    bool remembered;
  } cases[] = {
      {{R::revealed, "A1", "/Users/u/a.mp3"}, false},                      // in place
      {{R::revealed, "A1", "/System/Volumes/Data/Users/u/a.mp3"}, false},  // the same file
      {{R::revealed, "", "/Music/Media/a.mp3"}, false},
      {{R::revealed, "A1", ""}, false},
      {{R::notInLibrary, "", ""}, false},
      {{R::revealed, "NEW", "/Music/Media/a.mp3"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(memory.rememberAdded("/Users/u/a.mp3", c.added), c.remembered) << c.added.musicPath;
  }
  EXPECT_EQ(settings.string("OrvellionMusicCopies"), R"([["/Users/u/a.mp3","NEW"]])");
}

TEST(MusicCopyMemory, UnreadableStoredValuesStartOverEmpty) {
  InMemorySettingsStore settings;
  settings.setString("OrvellionMusicCopies", "{broken");
  settings.setString("OrvellionMusicCopyFields", "[1, 2]");
  MusicCopyMemory memory(settings);
  memory.rememberMusicCopy("/a.mp3", "A1");
  memory.rememberCarried({{"/a.mp3", {"name"}}});
  EXPECT_EQ(settings.string("OrvellionMusicCopies"), R"([["/a.mp3","A1"]])");
  EXPECT_EQ(settings.string("OrvellionMusicCopyFields"), R"({"/a.mp3":["name"]})");
}

TEST(MusicCopyMemory, ChangesShowInMusicOnlyWhereMusicIs) {
  InMemorySettingsStore settings;
  MusicCopyMemory memory(settings);
  memory.rememberMusicCopy("/Users/u/a.mp3", "A1");
  const std::string managed = "/Users/u/Music/Music/Media/Artist/Album/01 Song.m4a";
  EXPECT_TRUE(memory.musicShowsAfterSync("/Users/u/a.mp3", true));
  EXPECT_TRUE(memory.musicShowsAfterSync(managed, true));
  EXPECT_FALSE(memory.musicShowsAfterSync("/Users/u/other.mp3", true));
  // Without the Music application no sync can carry anything over.
  EXPECT_FALSE(memory.musicShowsAfterSync("/Users/u/a.mp3", false));
  EXPECT_FALSE(memory.musicShowsAfterSync(managed, false));
}

}  // namespace
}  // namespace orv
