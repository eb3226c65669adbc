#include "musicbridge/music_pushes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "musicbridge/music_copy_memory.h"
#include "musicbridge/music_sync_plan.h"
#include "support/text.h"
#include "testlib/memory_tag_engine.h"
#include "testlib/scripted_music_app.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using Script = test::ScriptedMusicApp::Script;
using Copies = std::vector<MusicCopies::Copy>;
namespace fs = std::filesystem;

Artwork picture(Artwork::PictureType type, const std::string& tail) {
  const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + tail;
  return Artwork(Bytes::fromString(bytes), type);
}

std::vector<std::uint8_t> bytesOf(const Artwork& artwork) {
  return artwork.data.toVector();
}

unsigned permissionsOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Looks at the cover images named in each artwork manifest while the script
// runs, then hands the script on, or fails it with an exception.
class WatchingBridge : public MusicBridge {
 public:
  explicit WatchingBridge(MusicBridge& music) : music_(music) {}
  bool throws = false;
  std::vector<std::string> images;
  std::vector<unsigned> imageModes;
  std::vector<unsigned> folderModes;

  bool available() const override { return true; }
  MusicReach::Permission permission() override { return music_.permission(); }
  Answer run(const std::string& script) override {
    const auto read = test::ScriptedMusicApp::readBack(script);
    if (read && read->script == Script::artwork) {
      const auto bytes = test::readFile(read->values[0]);
      const auto rows = text::split(std::string(bytes.begin(), bytes.end()), "\n");
      for (const std::string& row : rows) {
        const std::string image = row.substr(row.find('\t') + 1);
        images.push_back(image);
        imageModes.push_back(permissionsOf(image));
        folderModes.push_back(permissionsOf(fs::path(image).parent_path()));
      }
    }
    if (throws) throw std::runtime_error("the script runner broke");
    return music_.run(script);
  }

 private:
  MusicBridge& music_;
};

struct PushRig {
  test::TempDir temp;
  test::MemoryTagEngine disk;
  test::ScriptedMusicApp music{disk};
  WatchingBridge watching{music};
  AppleMusicSync sync{watching, temp.path()};
  bool leftNothing() const { return fs::is_empty(temp.path()); }
};

TEST(MusicPushes, CoversGoFromTheFilesAndTheirImagesAreRemoved) {
  PushRig rig;
  const Artwork front = picture(Artwork::PictureType::frontCover, "front");
  const Artwork back = picture(Artwork::PictureType::backCover, "back");
  const Artwork icon = picture(Artwork::PictureType::fileIcon, "icon");
  const Artwork other = picture(Artwork::PictureType::other, "other");
  TagSet twoCovers;
  twoCovers.artworks = {back, icon, front};
  TagSet iconOnly;
  iconOnly.artworks = {icon};
  TagSet noFront;
  noFront.artworks = {icon, other, back};
  rig.disk.put("/a.mp3", twoCovers);
  rig.disk.put("/b.mp3", iconOnly);
  rig.disk.put("/c.mp3", noFront);
  rig.disk.put("/d.mp3", twoCovers);
  rig.disk.markUnreadable("/d.mp3");
  for (const char* id : {"A1", "B2", "C3", "D4"}) rig.music.addTrack({id, "/x", true, {}});

  const Copies pairs = {
      {"/a.mp3", "A1"}, {"/b.mp3", "B2"}, {"/c.mp3", "C3"}, {"/d.mp3", "D4"}, {"/gone.mp3", "E5"}};
  EXPECT_EQ(MusicPushes::pushArtFromDisk(pairs, rig.disk, rig.sync), 2);
  EXPECT_EQ(rig.music.track("A1")->picture, bytesOf(front));
  EXPECT_TRUE(rig.music.track("B2")->picture.empty());
  EXPECT_EQ(rig.music.track("C3")->picture, bytesOf(other));

  ASSERT_EQ(rig.watching.images.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string name = fs::path(rig.watching.images[i]).filename().string();
    EXPECT_TRUE(text::startsWith(name, "ov-art-") && text::endsWith(name, ".img")) << name;
    EXPECT_EQ(rig.watching.imageModes[i], 0600u);
    EXPECT_EQ(rig.watching.folderModes[i], 0700u);
    EXPECT_FALSE(fs::exists(rig.watching.images[i]));
  }
  EXPECT_TRUE(rig.leftNothing());
}

TEST(MusicPushes, CoverImagesAreRemovedWhenThePushFails) {
  PushRig rig;
  TagSet tags;
  tags.artworks = {picture(Artwork::PictureType::frontCover, "x")};
  rig.disk.put("/a.mp3", tags);
  rig.music.addTrack({"A1", "/x", true, {}});

  rig.music.answer(Script::artwork, std::nullopt);
  EXPECT_EQ(MusicPushes::pushArtFromDisk({{"/a.mp3", "A1"}}, rig.disk, rig.sync), 0);
  EXPECT_TRUE(rig.leftNothing());

  rig.watching.throws = true;
  EXPECT_THROW(MusicPushes::pushArtFromDisk({{"/a.mp3", "A1"}}, rig.disk, rig.sync),
               std::runtime_error);
  ASSERT_EQ(rig.watching.images.size(), 2u);
  EXPECT_EQ(rig.watching.imageModes[1], 0600u);
  EXPECT_TRUE(rig.leftNothing());

  // Nothing to push: no script runs.
  const std::size_t runs = rig.music.runs().size();
  EXPECT_EQ(MusicPushes::pushArtFromDisk({{"/gone.mp3", "A1"}}, rig.disk, rig.sync), 0);
  EXPECT_EQ(rig.music.runs().size(), runs);
  EXPECT_TRUE(rig.leftNothing());
}

TagSet song(const std::string& title, const std::optional<std::string>& genre) {
  TagSet tags;
  tags.title = title;
  tags.artist = "Nova Lark";
  tags.genre = genre;
  tags.trackNumber = 1;
  return tags;
}

TEST(MusicPushes, DetailsReachTheCopiesAndTellWhatTheyNowCarry) {
  PushRig rig;
  // Two originals with Music copies; the user fixed one title and cleared
  // the other's genre, which the application had carried there.
  rig.disk.put("/Users/u/a.mp3", song("Fixed Title", "Pop"));
  rig.disk.put("/Media/a.mp3", song("Old Title", "Pop"));
  rig.disk.put("/Users/u/b.mp3", song("B", std::nullopt));
  rig.disk.put("/Media/b.mp3", song("B", "Rock"));
  rig.disk.put("/Users/u/c.mp3", song("Same", std::nullopt));
  rig.disk.put("/Media/c.mp3", song("Same", std::nullopt));
  rig.disk.put("/Users/u/d.mp3", song("D", std::nullopt));
  rig.disk.put("/Media/d.mp3", song("D", std::nullopt));
  rig.disk.markUnreadable("/Media/d.mp3");
  for (const auto& [id, path] : {std::pair{"A1", "/Media/a.mp3"},
                                 {"B2", "/Media/b.mp3"},
                                 {"C3", "/Media/c.mp3"},
                                 {"D4", "/Media/d.mp3"}}) {
    rig.music.addTrack({id, path, true, {}});
  }
  const Copies pairs = {{"/Users/u/a.mp3", "A1"},
                        {"/Users/u/b.mp3", "B2"},
                        {"/Users/u/c.mp3", "C3"},
                        {"/Users/u/d.mp3", "D4"},
                        {"/Users/u/e.mp3", "E5"}};
  const std::map<std::string, std::string> copyPaths = {{"A1", "/Media/a.mp3"},
                                                        {"B2", "/Media/b.mp3"},
                                                        {"C3", "/Media/c.mp3"},
                                                        {"D4", "/Media/d.mp3"}};
  const MusicCopies::CarriedMap carried = {{"/Users/u/b.mp3", {"genre", "name"}}};

  const auto pushed =
      MusicPushes::pushDetailsFromDisk(pairs, copyPaths, carried, rig.disk, rig.sync);
  EXPECT_EQ(pushed.detailed, 2);
  EXPECT_EQ(rig.disk.at("/Media/a.mp3").title, "Fixed Title");
  EXPECT_EQ(rig.disk.at("/Media/b.mp3").genre, std::nullopt);
  ASSERT_EQ(rig.music.manifests().size(), 1u);
  EXPECT_EQ(rig.music.manifests()[0].text, "A1\tname\tFixed Title\nB2\tgenre\t");
  ASSERT_EQ(pushed.carried.size(), 3u);
  EXPECT_EQ(pushed.carried[0].path, "/Users/u/a.mp3");
  EXPECT_EQ(pushed.carried[0].fields,
            (std::vector<std::string>{"name", "artist", "genre", "track number"}));
  EXPECT_EQ(pushed.carried[1].fields, (std::vector<std::string>{"name", "artist", "track number"}));
  EXPECT_EQ(pushed.carried[2].path, "/Users/u/c.mp3");
  EXPECT_TRUE(rig.leftNothing());
}

TEST(MusicPushes, ACopyMusicDidNotUpdateKeepsWhatItCarried) {
  PushRig rig;
  rig.disk.put("/Users/u/b.mp3", song("B", std::nullopt));
  rig.disk.put("/Media/b.mp3", song("B", "Rock"));
  rig.music.addTrack({"B2", "/Media/b.mp3", true, {}});
  rig.music.answer(Script::details, "");
  const auto pushed = MusicPushes::pushDetailsFromDisk(
      {{"/Users/u/b.mp3", "B2"}}, {{"B2", "/Media/b.mp3"}},
      {{"/Users/u/b.mp3", {"composer", "genre"}}}, rig.disk, rig.sync);
  EXPECT_EQ(pushed.detailed, 0);
  ASSERT_EQ(pushed.carried.size(), 1u);
  EXPECT_EQ(pushed.carried[0].fields,
            (std::vector<std::string>{"artist", "composer", "genre", "name", "track number"}));
}

// The whole sync on the scripted Music: the library, the remembered copies,
// the covers in batches, then the details of the copies, and the fields the
// memory keeps afterwards.
TEST(MusicPushes, ASyncUpdatesTwoCopiesAndClearsAFieldTheUserCleared) {
  PushRig rig;
  InMemorySettingsStore settings;
  MusicCopyMemory memory(settings);
  // Added to Music before the user repaired them.
  rig.disk.put("/Users/u/a.mp3", song("A old", "Pop"));
  rig.disk.put("/Users/u/b.mp3", song("B", "Rock"));
  rig.disk.put("/Users/u/own.mp3", song("Own", "Jazz"));
  rig.music.copyAddedFilesInto("/Users/u/Music/Music/Media");
  for (const char* path : {"/Users/u/a.mp3", "/Users/u/b.mp3"}) {
    const auto added = rig.sync.addAndReveal(path);
    ASSERT_EQ(added.result, MusicRevealResult::revealed);
    memory.rememberMusicCopy(path, added.persistentID);
    memory.rememberCarried({{path, MusicCopies::heldFields(rig.disk.at(path))}});
  }
  // The repairs: a new title and a cover for a, b's genre cleared.
  TagSet a = song("A fixed", "Pop");
  a.artworks = {picture(Artwork::PictureType::frontCover, "a")};
  rig.disk.put("/Users/u/a.mp3", a);
  rig.disk.put("/Users/u/b.mp3", song("B", std::nullopt));
  rig.music.addTrack({"OWN", "/Users/u/own.mp3", true, {}});

  const auto tracks = rig.sync.libraryTracks();
  ASSERT_TRUE(tracks.has_value());
  const auto index = MusicSyncPlan::libraryIndex(*tracks);
  std::set<std::string> ids;
  for (const auto& [id, path] : index) ids.insert(id);
  const auto copies = MusicCopies::syncPairs(
      memory.storedCopies(), ids, [&](const std::string& p) { return rig.disk.holds(p); });
  ASSERT_EQ(copies.size(), 2u);
  const auto work = MusicSyncPlan::workList(*tracks, copies);
  ASSERT_EQ(work.size(), 3u);
  EXPECT_EQ(work[0].path, "/Users/u/own.mp3");
  std::int64_t covers = 0;
  for (const auto& batch : MusicSyncPlan::batches(work.size(), 2)) {
    covers += MusicPushes::pushArtFromDisk({work.begin() + batch.start, work.begin() + batch.end},
                                           rig.disk, rig.sync);
  }
  EXPECT_EQ(covers, 1);
  const auto pushed = MusicPushes::pushDetailsFromDisk(
      copies, index, MusicCopies::carriedMap(memory.storedCarried()), rig.disk, rig.sync);
  memory.rememberCarried(pushed.carried);

  EXPECT_EQ(pushed.detailed, 2);
  EXPECT_EQ(rig.disk.at("/Users/u/Music/Music/Media/a.mp3").title, "A fixed");
  EXPECT_EQ(rig.disk.at("/Users/u/Music/Music/Media/b.mp3").genre, std::nullopt);
  EXPECT_EQ(MusicCopies::carried("/Users/u/b.mp3", memory.storedCarried()),
            (std::set<std::string>{"artist", "name", "track number"}));
  EXPECT_TRUE(rig.leftNothing());
}

}  // namespace
}  // namespace orv
