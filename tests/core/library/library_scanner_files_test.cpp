// The scan over real files, read by the real tag engine.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "library/library_scanner.h"
#include "tagging/file_tag_engine.h"
#include "testlib/private_mount.h"
#include "testlib/tagged_mp3.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

TEST(LibraryScannerFiles, FindsTheFilesThatNeedRepair) {
  test::TempDir dir;
  const std::string music = dir.file("Music");
  using Frames = std::vector<std::pair<std::string, std::string>>;
  const Frames good = {{"TIT2", "Skyline"}, {"TPE1", "Nova Lark"}, {"TALB", "Skylines"}};
  // Gives the good frames with one value replaced. TPE2 is not among them and is added at the end;
  // another frame missing from the good ones would be left out without notice.
  auto with = [&good](std::string frame, std::string value) {
    Frames frames;
    for (const auto& f : good) frames.push_back(f.first == frame ? std::pair(frame, value) : f);
    if (frame == "TPE2") frames.emplace_back(frame, value);
    return frames;
  };
  const std::vector<test::TaggedMp3> files = {
      {music + "/a/good.mp3", good, true},
      {music + "/a/no cover.mp3", good, false},
      {music + "/b/placeholder.mp3", with("TIT2", "Track 05"), true},
      {music + "/b/unknown album.mp3", with("TALB", "Unknown Album"), true},
      {music + "/c/misfiled.mp3", with("TPE2", "Various Artists"), true},
      {music + "/c/good too.mp3", good, true},
  };
  ASSERT_TRUE(test::makeTaggedMp3s(dir.file("work"), files)) << "ffmpeg or python3-mutagen failed";
  test::writeFile(music + "/c/not really.mp3", std::string(4096, 'x'));

  const LibraryScanner::Result result =
      LibraryScanner(std::make_shared<FileTagEngine>()).scan(music, {});
  const std::vector<std::string> expected = {
      music + "/a/no cover.mp3", music + "/b/placeholder.mp3", music + "/b/unknown album.mp3",
      music + "/c/misfiled.mp3"};
  EXPECT_EQ(result.worklist, expected);
  // Seven files are scanned, the six tagged ones and the fake. Four need repair. The fake can't be
  // read, so it is counted as such and stays off the worklist.
  EXPECT_EQ(result.summary, (LibraryScanner::Summary{7, 4, 1}));
}

// A FIFO named like a music file is neither counted nor read: nothing waits
// for a writer that never comes.
TEST(LibraryScannerFiles, AFifoWithAMusicNameIsNotWaitedFor) {
  test::TempDir dir;
  const std::string music = dir.file("Music");
  fs::create_directories(music);
  // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
  // does here.
  ASSERT_EQ(::mkfifo((music + "/pipe.mp3").c_str(), 0600), 0);
  test::writeFile(music + "/text.mp3", std::string("not audio"));
  // The scan runs in a child process with an alarm of 20 s, so a scan that hangs kills the child
  // and not the whole test run.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);
    const auto result = LibraryScanner(std::make_shared<FileTagEngine>()).scan(music, {});
    ::_exit(result.summary == LibraryScanner::Summary{1, 0, 1} ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by the alarm's signal has not exited normally, which is how a hang is told from
  // a wrong result.
  ASSERT_TRUE(WIFEXITED(status)) << "the scan did not end";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A folder mounted inside itself is walked once: the walk does not enter a
// folder it is already inside of.
TEST(LibraryScannerFiles, AFolderMountedInsideItselfIsWalkedOnce) {
  test::TempDir dir;
  const std::string root = dir.file("root");
  fs::create_directories(root);
  // The body reports through its return value: 0 for a single walk, 1 for anything else, and a
  // value of its own when mounting is refused, which skips the test.
  const int status = test::runWithPrivateMount(root, "tmpfs", [&root]() -> int {
    std::error_code error;
    fs::create_directories(root + "/x/loop", error);
    test::writeFile(root + "/x/song.mp3", std::string("x"));
    // After this the song can also be reached as x/loop/x/song.mp3, so a walk that didn't
    // recognise the folder would count it again.
    if (::mount(root.c_str(), (root + "/x/loop").c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return test::kMountUnavailable;
    }
    std::int64_t reads = 0;
    class CountingEngine : public TagEngine {
     public:
      // The counter lives outside the engine and is held by reference, so the const read() can
      // raise it and the test can see it after the scan.
      explicit CountingEngine(std::int64_t& reads) : reads_(reads) {}
      TagSet read(const std::string&) const override {
        ++reads_;
        return {};
      }
      void write(const TagSet&, const std::string&) const override {}

     private:
      std::int64_t& reads_;
    };
    const LibraryScanner::Result result =
        LibraryScanner(std::make_shared<CountingEngine>(reads)).scan(root, {});
    // The empty tags from read() put the song on the worklist, so its path must appear there
    // exactly once.
    const bool once = result.summary.scanned == 1 && reads == 1 &&
                      result.worklist == std::vector<std::string>{root + "/x/song.mp3"};
    return once ? 0 : 1;
  });
  if (status == test::kMountUnavailable) GTEST_SKIP() << "mounting is not allowed here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace orv
