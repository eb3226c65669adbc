/*
 * Checks the decision made before a file is written: proceed, warn or refuse, with the error that
 * explains it. Most tests put a real file or link in a temporary directory, call
 * WritePreflight::check and compare the whole decision, including the path or extension inside the
 * error. What the disk cannot tell comes in through an Environment, which holds a pointer to a
 * cloud lookup and a predicate for managed libraries. A refusal wins over the managed-library
 * warning when both apply.
 */
#include "safety/write_preflight.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testlib/private_mount.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using test::TempDir;

// Gives the same answer for every path, so a test chooses the cloud state directly. An absent
// answer stands for a lookup that failed.
class FakeCloud : public CloudItems {
 public:
  explicit FakeCloud(std::optional<State> answer) : answer_(answer) {}
  std::optional<State> state(const std::string&) const override { return answer_; }

 private:
  std::optional<State> answer_;
};

TEST(WritePreflight, ExtensionDecidesFirstAndKeepsItsSpelling) {
  struct Case {
    const char* name;
    std::optional<std::string> refusedExtension;  // absent: proceeds
  };
  // Extensions are matched without regard to case, but a refusal repeats the file's own spelling,
  // so "Song.OGG" reports "OGG". Only the part after the last dot counts. A name with no dot, a
  // leading dot alone or a trailing dot has the empty extension, which is refused and is not the
  // same as the absent value that means proceed.
  const Case cases[] = {
      {"Song.MP3", std::nullopt},
      {"song.flac", std::nullopt},
      {"a.b.M4a", std::nullopt},
      {"song.ogg", "ogg"},
      {"Song.OGG", "OGG"},
      {"song", ""},
      {".mp3", ""},
      {"song.", ""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    test::writeFile(dir.file(c.name), "audio");
    PreflightDecision expected =
        c.refusedExtension
            ? PreflightDecision::refuse(OrvellionError::unsupportedFormat(*c.refusedExtension))
            : PreflightDecision::proceed();
    EXPECT_EQ(WritePreflight::check(dir.file(c.name)), expected) << c.name;
  }
}

TEST(WritePreflight, RefusesLinksOnDisk) {
  TempDir dir;
  test::writeFile(dir.file("real.mp3"), "audio");
  ASSERT_EQ(::symlink(dir.file("real.mp3").c_str(), dir.file("link.mp3").c_str()), 0);
  // The target is an ordinary file with an accepted extension, so the refusal comes from the link
  // itself, and the error names the link's path.
  EXPECT_EQ(WritePreflight::check(dir.file("link.mp3")),
            PreflightDecision::refuse(OrvellionError::symlinkRefused(dir.file("link.mp3"))));

  test::writeFile(dir.file("shared.mp3"), "audio");
  ASSERT_EQ(::link(dir.file("shared.mp3").c_str(), dir.file("other.mp3").c_str()), 0);
  // Both names now share one inode, so its link count went from 1 to 2, and the error carries that
  // count.
  EXPECT_EQ(WritePreflight::check(dir.file("shared.mp3")),
            PreflightDecision::refuse(OrvellionError::hardlinkRefused(dir.file("shared.mp3"), 2)));
}

TEST(WritePreflight, MissingFilePassesTheDiskTests) {
  TempDir dir;
  std::string path = dir.file("gone.mp3");
  EXPECT_EQ(WritePreflight::check(path), PreflightDecision::proceed());
  WritePreflight::Environment managed;
  managed.isManagedLibrary = [](const std::string&) { return true; };
  // The predicate needs only the path, so the warning is given even though no file exists there.
  EXPECT_EQ(WritePreflight::check(path, managed),
            PreflightDecision::warn(OrvellionError::appleMusicManaged(path)));
}

TEST(WritePreflight, CloudItemsMustBeCurrent) {
  using DS = CloudItems::DownloadStatus;
  struct Case {
    std::optional<CloudItems::State> state;
    bool refused;
  };
  // When the first member is true, only the status current proceeds: downloaded is not enough, and
  // an unknown status is refused as well. When it is false, or there is no state, the check does
  // not hold the file back.
  const Case cases[] = {
      {CloudItems::State{true, DS::notDownloaded}, true},
      {CloudItems::State{true, DS::downloaded}, true},
      {CloudItems::State{true, std::nullopt}, true},
      {CloudItems::State{true, DS::current}, false},
      {CloudItems::State{false, std::nullopt}, false},
      {std::nullopt, false},  // the question failed
  };
  TempDir dir;
  std::string path = dir.file("song.m4a");
  test::writeFile(path, "audio");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    FakeCloud cloud(cases[i].state);
    WritePreflight::Environment env;
    // The environment takes a plain pointer, so the fake must outlive the check. It is declared
    // first and lives for the whole pass of the loop.
    env.cloudItems = &cloud;
    PreflightDecision expected =
        cases[i].refused ? PreflightDecision::refuse(OrvellionError::iCloudNotMaterialized(path))
                         : PreflightDecision::proceed();
    EXPECT_EQ(WritePreflight::check(path, env), expected) << "case " << i;
  }
}

TEST(WritePreflight, ReadOnlyVolumeIsRefusedBeforeTheManagedWarning) {
  TempDir dir;
  std::string mountPoint = dir.file("volume");
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  std::string path = mountPoint + "/song.mp3";
  // The body reports through its return value: 10, 11 and 12 tell which check went wrong, and
  // kMountUnavailable leads to a skip.
  int result = test::runWithPrivateMount(mountPoint, "tmpfs", [&] {
    test::writeFile(path, "audio");
    // Passing while the volume is still writable shows that the later refusals come from the
    // remount. The file has to be written before it too, since nothing can be created afterwards.
    if (WritePreflight::check(path) != PreflightDecision::proceed()) return 10;
    if (!test::remountReadOnly(mountPoint)) return test::kMountUnavailable;
    WritePreflight::Environment managed;
    managed.isManagedLibrary = [](const std::string&) { return true; };
    auto refusal = PreflightDecision::refuse(OrvellionError::readOnlyVolume(path));
    if (WritePreflight::check(path) != refusal) return 11;
    if (WritePreflight::check(path, managed) != refusal) return 12;
    return 0;
  });
  if (result == test::kMountUnavailable) GTEST_SKIP() << "no private mounts here";
  EXPECT_EQ(result, 0);
}

TEST(WritePreflight, ManagedLibraryFolders) {
  struct Case {
    const char* path;
    bool managed;
  };
  // These files are not created by the test; the path alone decides. Dot segments are resolved
  // first, so "Other/../Media" counts as inside the folder and "Media/../a.mp3" as outside. Case
  // matters, and "Media.mp3" is not the folder "Media".
  const Case cases[] = {
      {"/home/u/Music/Music/Media/Artist/a.mp3", true},
      {"/home/u/Music/Music/Media.localized/Artist/a.mp3", true},
      {"/home/u/Music/iTunes/iTunes Media/Music/a.mp3", true},
      {"/home/u/Music/Music/Other/../Media/a.mp3", true},
      {"/home/u/Music/Music/./Media/a.mp3", true},
      {"/home/u/music/music/media/a.mp3", false},
      {"/home/u/Music/Music/Media.mp3", false},
      {"/home/u/Music/Music/Media/../a.mp3", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WritePreflight::isAppleMusicManaged(c.path), c.managed) << c.path;
}

TEST(WritePreflight, NoManagedLibrariesOnLinuxByDefault) {
  TempDir dir;
  std::string folder = dir.file("Music/Music/Media");
  std::filesystem::create_directories(folder);
  std::string path = folder + "/a.mp3";
  test::writeFile(path, "audio");
  // The path must look managed for the next check to mean something: it proceeds because the
  // default environment does not ask, not because the folder fails to match.
  ASSERT_TRUE(WritePreflight::isAppleMusicManaged(path));
  EXPECT_EQ(WritePreflight::check(path), PreflightDecision::proceed());
  WritePreflight::Environment env;
  env.isManagedLibrary = WritePreflight::isAppleMusicManaged;
  EXPECT_EQ(WritePreflight::check(path, env),
            PreflightDecision::warn(OrvellionError::appleMusicManaged(path)));
}

}  // namespace
}  // namespace orv
