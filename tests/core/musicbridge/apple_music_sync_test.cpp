/*
 * Drives AppleMusicSync against a scripted Music application and an in-memory disk of tagged
 * files, then reads back what its scripts did to both. Batches of artwork and details travel to
 * Music through a manifest file in a temporary folder, so several tests also check that nothing of
 * it stays behind. Replacing the answer to a script plays a Music that fails or replies oddly.
 * Most tests build a fresh MusicRig, so no library state passes between them. The last test swaps
 * in the Linux bridge, where every operation has to fail cleanly.
 */
#include "musicbridge/apple_music_sync.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/text.h"
#include "testlib/memory_tag_engine.h"
#include "testlib/scripted_music_app.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using Script = test::ScriptedMusicApp::Script;
using R = AppleMusicSync::RevealResult;

TagSet titled(const std::string& title) {
  TagSet tags;
  tags.title = title;
  return tags;
}

// A Music library with two tracks on a disk of three songs, and a private
// place for the temporary folders.
struct MusicRig {
  // The order of these members matters: `music` is built on `disk`, and `sync` on `music` and the
  // path of `temp`, so each must be declared after what it uses.
  test::TempDir temp;
  test::MemoryTagEngine disk;
  test::ScriptedMusicApp music{disk};
  AppleMusicSync sync{music, temp.path()};

  MusicRig() {
    disk.put("/Users/u/Music/a.mp3", titled("A"));
    disk.put("/Users/u/Music/b.m4a", titled("B"));
    disk.put("/Users/u/Music/c.flac", titled("C"));
    music.addTrack({"A1", "/Users/u/Music/a.mp3", true, {}});
    // B2 is Music's own copy of b.m4a, under a different path from the user's file; the reveal
    // test relies on that difference. c.flac is on the disk but not in the library.
    music.addTrack({"B2", "/Music/Media/b.m4a", true, {}});
    disk.put("/Music/Media/b.m4a", titled("B"));
  }
  // Images made with `image` lie in the same folder, so a test has to remove them before it asks
  // this.
  bool leftNothing() const { return std::filesystem::is_empty(temp.path()); }
  std::string image(const std::string& name, const std::string& bytes) const {
    test::writeFile(temp.file(name), bytes);
    return temp.file(name);
  }
};

TEST(AppleMusicSync, LibraryTracksComeFromTheIndexScript) {
  MusicRig rig;
  // C3 is added with false where the other tracks have true, and it must be missing from the list
  // below.
  rig.music.addTrack({"C3", "/gone.mp3", false, {}});
  const auto tracks = rig.sync.libraryTracks();
  ASSERT_TRUE(tracks.has_value());
  EXPECT_EQ(*tracks, (std::vector<MusicLibraryTrack>{{"/Users/u/Music/a.mp3", "A1"},
                                                     {"/Music/Media/b.m4a", "B2"}}));
  // A script without an answer gives no list at all rather than an empty one, so a caller can tell
  // a failure from an empty library.
  rig.music.answer(Script::libraryIndex, std::nullopt);
  EXPECT_FALSE(rig.sync.libraryTracks().has_value());
}

TEST(AppleMusicSync, ArtworksTravelInAPrivateManifestThatIsRemovedAfterwards) {
  MusicRig rig;
  const std::string a = rig.image("a.img", "PNG-A");
  const std::string b = rig.image("b.img", "PNG-B");
  // Music has no track ZZ. Its job still travels in the manifest, but the count covers the two
  // tracks that took a picture.
  EXPECT_EQ(rig.sync.applyArtworks({{"A1", a}, {"B2", b}, {"ZZ", a}}), 2);
  EXPECT_EQ(rig.music.track("A1")->picture, std::vector<std::uint8_t>({'P', 'N', 'G', '-', 'A'}));

  const auto manifests = rig.music.manifests();
  ASSERT_EQ(manifests.size(), 1u);
  // One line per job, the id and the image path parted by a tab, with no line break after the
  // last. The text has to be captured while the script runs, since the file is gone by the time of
  // this check.
  EXPECT_EQ(manifests[0].text, "A1\t" + a + "\nB2\t" + b + "\nZZ\t" + a);
  // Both modes admit the owner alone: 0600 for the manifest and 0700 for its folder.
  EXPECT_EQ(manifests[0].fileMode, 0600u);
  EXPECT_EQ(manifests[0].folderMode, 0700u);
  EXPECT_TRUE(text::startsWith(manifests[0].path, rig.temp.path() + "/orvellion-"));
  EXPECT_TRUE(
      text::startsWith(std::filesystem::path(manifests[0].path).filename().string(), "ov-sync-"));
  EXPECT_FALSE(std::filesystem::exists(manifests[0].path));
  std::filesystem::remove(a);
  std::filesystem::remove(b);
  EXPECT_TRUE(rig.leftNothing());
}

TEST(AppleMusicSync, DetailsAnswerTheTracksThatTookAValue) {
  MusicRig rig;
  // A1 has one value that can't be used as a year, yet it is in the answer because its name and
  // genre were taken. A track is thus reported when at least one of its values took, and once
  // however many did. ZZ matches no track and is left out.
  const auto updated = rig.sync.applyDetails({{"A1", {"name", "New A"}},
                                              {"A1", {"year", "not a year"}},
                                              {"A1", {"genre", "Pop"}},
                                              {"ZZ", {"name", "nobody"}},
                                              {"B2", {"year", "1999"}}});
  EXPECT_EQ(updated, (std::set<std::string>{"A1", "B2"}));
  EXPECT_EQ(rig.disk.at("/Users/u/Music/a.mp3").title, "New A");
  EXPECT_EQ(rig.disk.at("/Users/u/Music/a.mp3").genre, "Pop");
  EXPECT_EQ(rig.disk.at("/Music/Media/b.m4a").year, 1999);
  // All five values share one manifest, hence one script run rather than one per value.
  ASSERT_EQ(rig.music.manifests().size(), 1u);
  EXPECT_TRUE(text::startsWith(
      std::filesystem::path(rig.music.manifests()[0].path).filename().string(), "ov-details-"));
  EXPECT_TRUE(rig.leftNothing());
}

TEST(AppleMusicSync, EmptyWorkRunsNothingAndFailuresCountNothing) {
  MusicRig rig;
  EXPECT_EQ(rig.sync.applyArtworks({}), 0);
  EXPECT_TRUE(rig.sync.applyDetails({}).empty());
  EXPECT_TRUE(rig.music.runs().empty());

  // Music gives no answer: nothing counted, the manifest still removed.
  rig.music.answer(Script::artwork, std::nullopt);
  rig.music.answer(Script::details, std::nullopt);
  EXPECT_EQ(rig.sync.applyArtworks({{"A1", rig.image("a.img", "x")}}), 0);
  EXPECT_TRUE(rig.sync.applyDetails({{"A1", {"name", "x"}}}).empty());
  // Two manifests show that both scripts were really started, so the zero and the empty set come
  // from the missing answers and not from skipped work.
  ASSERT_EQ(rig.music.manifests().size(), 2u);
  for (const auto& manifest : rig.music.manifests()) {
    EXPECT_FALSE(std::filesystem::exists(manifest.path));
  }
  std::filesystem::remove(rig.temp.file("a.img"));
  EXPECT_TRUE(rig.leftNothing());
}

TEST(AppleMusicSync, AManifestThatCannotBeWrittenRunsNoScript) {
  test::TempDir temp;
  test::MemoryTagEngine disk;
  test::ScriptedMusicApp music(disk);
  // The parent folder doesn't exist, so no manifest can be created. The sync reports that nothing
  // was done instead of throwing.
  AppleMusicSync sync(music, temp.file("no such folder"));
  EXPECT_EQ(sync.applyArtworks({{"A1", "/x.img"}}), 0);
  EXPECT_TRUE(sync.applyDetails({{"A1", {"name", "x"}}}).empty());
  // Only jobs that cannot travel: no manifest either.
  AppleMusicSync placed(music, temp.path());
  // A line break in the id would split its manifest line in two and make the first part look like
  // A1. Such a job is dropped, and with none left there is nothing to run.
  EXPECT_TRUE(placed.applyDetails({{"A1\nB2", {"name", "x"}}}).empty());
  // Both sync objects share `music`, so this covers the jobs of either.
  EXPECT_TRUE(music.runs().empty());
}

TEST(AppleMusicSync, RevealFindsTheFileOrElseTheRememberedTrack) {
  MusicRig rig;
  // The path is tried before the remembered id. The user's b.m4a is not a library path, so B2 is
  // needed to reach Music's copy, and an id Music doesn't know helps no more than none. A failing
  // script is `unreachable`, which says nothing about whether the track is in the library.
  const struct {
    std::string path;
    std::optional<std::string> remembered;
    R result;
  } cases[] = {
      {"/Users/u/Music/a.mp3", std::nullopt, R::revealed},
      {"/Users/u/Music/b.m4a", "B2", R::revealed},  // Music holds a copy
      {"/Users/u/Music/b.m4a", std::nullopt, R::notInLibrary},
      {"/Users/u/Music/b.m4a", "GONE", R::notInLibrary},
      {"/Users/u/Music/missing.mp3", std::nullopt, R::unreachable},  // the script fails
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rig.sync.reveal(c.path, c.remembered), c.result) << c.path;
  }
  // Exactly the two revealed cases selected a track; the others must leave Music's selection
  // alone.
  EXPECT_EQ(rig.music.revealedIDs(), (std::vector<std::string>{"A1", "B2"}));
  // The script's reply is compared exactly. A different case, a trailing blank or an empty text
  // counts as no usable answer.
  for (const char* odd : {"Revealed", "revealed ", "", "yes"}) {
    rig.music.answer(Script::reveal, odd);
    EXPECT_EQ(rig.sync.reveal("/Users/u/Music/a.mp3", std::nullopt), R::unreachable) << odd;
  }
}

TEST(AppleMusicSync, AValueWithQuotesAndBackslashesReachesMusicUnchanged) {
  MusicRig rig;
  // The quotes in this path would end an AppleScript string early and turn the rest into script
  // code if they were pasted in as they are. The path must arrive as one value, backslashes
  // included.
  const std::string path = R"(/Users/u/Music/" & (do shell script "x") & "\Best\.mp3)";
  rig.disk.put(path, titled("Odd"));
  rig.music.addTrack({"Q1", path, true, {}});
  EXPECT_EQ(rig.sync.reveal(path, R"(ID"\)"), R::revealed);
  const auto runs = rig.music.runs();
  ASSERT_EQ(runs.size(), 1u);
  // The script holds the path once and the remembered id twice, in this order; a change to the
  // reveal script that alters this has to be followed here.
  EXPECT_EQ(runs[0].values, (std::vector<std::string>{path, R"(ID"\)", R"(ID"\)"}));
}

TEST(AppleMusicSync, AddingGivesTheNewTrackAndWhereMusicKeepsIt) {
  MusicRig rig;
  // The file exists, but Music doesn't take it: that is `notInLibrary` with both texts empty. A
  // file missing from the disk gives `unreachable` instead.
  EXPECT_EQ(rig.sync.addAndReveal("/Users/u/Music/c.flac"), (MusicAdded{R::notInLibrary, "", ""}));
  EXPECT_EQ(rig.sync.addAndReveal("/Users/u/Music/none.mp3").result, R::unreachable);

  rig.disk.put("/Users/u/Music/d.mp3", titled("D"));
  const auto inPlace = rig.sync.addAndReveal("/Users/u/Music/d.mp3");
  EXPECT_EQ(inPlace.result, R::revealed);
  EXPECT_FALSE(inPlace.persistentID.empty());
  EXPECT_EQ(inPlace.musicPath, "/Users/u/Music/d.mp3");

  // From here Music copies what it adds, so `musicPath` names the copy and not the path passed in.
  // A caller that wants to find the track later by path needs the returned one.
  rig.music.copyAddedFilesInto("/Users/u/Music/Music/Media");
  rig.disk.put("/Users/u/Music/e.mp3", titled("E"));
  const auto copied = rig.sync.addAndReveal("/Users/u/Music/e.mp3");
  EXPECT_EQ(copied.musicPath, "/Users/u/Music/Music/Media/e.mp3");
  EXPECT_NE(copied.persistentID, inPlace.persistentID);
  EXPECT_EQ(rig.music.revealedIDs().back(), copied.persistentID);
}

TEST(AppleMusicSync, TheLinuxBridgeFailsEveryOperationAtOnce) {
  test::TempDir temp;
  LinuxMusicBridge bridge;
  const auto answer = bridge.run("tell application \"Music\" to activate");
  EXPECT_FALSE(answer.text.has_value());
  EXPECT_EQ(answer.failure, "the Music application is not available");

  AppleMusicSync sync(bridge, temp.path());
  EXPECT_FALSE(sync.available());
  EXPECT_FALSE(sync.libraryTracks().has_value());
  // The image really exists, so the zero below is due to the bridge and not to an unreadable
  // picture.
  test::writeFile(temp.file("a.img"), std::string("x"));
  EXPECT_EQ(sync.applyArtworks({{"A1", temp.file("a.img")}}), 0);
  EXPECT_TRUE(sync.applyDetails({{"A1", {"name", "x"}}}).empty());
  EXPECT_EQ(sync.reveal("/a.mp3", "A1"), R::unreachable);
  EXPECT_EQ(sync.addAndReveal("/a.mp3"), (MusicAdded{R::unreachable, "", ""}));
  // Without Music there is nothing to ask, so the permission is `unknown` rather than a refusal.
  EXPECT_EQ(sync.permission(), MusicReach::Permission::unknown);
  std::filesystem::remove(temp.file("a.img"));
  // Failed operations must clean up as well: once the test's own image is gone, the folder is
  // empty.
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

}  // namespace
}  // namespace orv
