// The spill cache: large pictures backed by read-only mapped files in the
// process's folder under the cache folder, and the sweep of dead processes'
// folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tagging/artwork_spill.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Makes a picture whose bytes depend only on size and seed, so the same arguments give the same
// SHA-256 and file name, while another seed gives another file. The size must be at least 1, as
// the first byte is set without a check.
Artwork pictureOfSize(std::size_t size, std::uint8_t seed = 1) {
  std::vector<std::uint8_t> bytes(size);
  bytes[0] = 0xFF;
  if (size > 2) {
    bytes[1] = 0xD8;
    bytes[2] = 0xFF;
  }
  // The sum wraps to a byte: at index 3, seed 1 gives 94 and seed 9 gives 102.
  for (std::size_t i = 3; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return Artwork(Bytes(std::move(bytes)), Artwork::PictureType::frontCover);
}

// The permission bits of a path. If stat fails the zeroed struct gives 0, which matches none of
// the modes expected below.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class ArtworkSpillTest : public ::testing::Test {
 protected:
  // The cache folder is a setting of the whole process, so TearDown must reset it, or later tests
  // would use a folder that is deleted with cache_.
  void SetUp() override { ArtworkSpill::setCacheFolder(cache_.path()); }
  void TearDown() override { ArtworkSpill::setCacheFolder(std::nullopt); }

  std::string root() const { return cache_.path() + "/Orvellion/ArtSpill"; }
  std::string ownFolder() const { return root() + "/" + std::to_string(getpid()); }

  test::TempDir cache_;
};

TEST_F(ArtworkSpillTest, LargePicturesAreBackedByTheirFile) {
  // The two sizes sit on either side of the limit: one byte less stays in memory, exactly
  // minimumBytes is spilled.
  const Artwork small = pictureOfSize(ArtworkSpill::minimumBytes - 1);
  const Artwork large = pictureOfSize(ArtworkSpill::minimumBytes);

  const Artwork keptSmall = ArtworkSpill::spill(small);
  EXPECT_TRUE(keptSmall.data.sharesStorageWith(small.data));

  const Artwork spilled = ArtworkSpill::spill(large);
  // Separate storage is the sign that the picture was spilled; a picture that stays in memory
  // shares its bytes with the one passed in.
  EXPECT_FALSE(spilled.data.sharesStorageWith(large.data));
  EXPECT_EQ(spilled, large) << "same bytes and every other field unchanged";
  const std::string file = ownFolder() + "/" + large.sha256Hex;
  EXPECT_EQ(test::readFile(file), large.data.toVector());
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(ownFolder()), 0700u);
  EXPECT_EQ(modeOf(root()), 0700u);
  EXPECT_EQ(modeOf(cache_.path() + "/Orvellion"), 0700u);

  // Nothing but the picture's file is left in the folder.
  std::vector<std::string> names;
  // A leftover temporary file would show up as a second name.
  for (const auto& e : fs::directory_iterator(ownFolder())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{large.sha256Hex});
}

TEST_F(ArtworkSpillTest, OneFilePerPictureWrittenOnce) {
  const Artwork large = pictureOfSize(100000);
  const Artwork first = ArtworkSpill::spill(large);
  const std::string file = ownFolder() + "/" + large.sha256Hex;
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  // Eight threads spilling the same picture at once all map the same file.
  std::vector<Artwork> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // The index is captured by value because the loop goes on changing it, and each thread fills
    // its own element, so the results need no lock.
    threads.emplace_back([&, i] { results[i] = ArtworkSpill::spill(large); });
  }
  for (auto& t : threads) t.join();
  for (const Artwork& r : results) {
    EXPECT_EQ(r, large);
    EXPECT_FALSE(r.data.sharesStorageWith(large.data));
  }
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // A file written anew and renamed into place would have another inode number.
  EXPECT_EQ(after.st_ino, before.st_ino) << "an existing file is never written again";
  EXPECT_EQ(first, results[0]);
}

TEST_F(ArtworkSpillTest, PicturesStayInMemoryWhenTheFileCannotServe) {
  const Artwork large = pictureOfSize(70000);
  // The other seed gives another hash, so the folder exists but the name that belongs to `large`
  // is still free for the wrong file.
  ArtworkSpill::spill(pictureOfSize(70000, 9));  // makes the folder
  // A file of that name with another length.
  test::writeFile(ownFolder() + "/" + large.sha256Hex, std::string("short"));
  // The file holds 5 bytes where 70000 are expected, so it can't back the picture and the caller
  // gets its own bytes back instead of an error.
  const Artwork kept = ArtworkSpill::spill(large);
  EXPECT_TRUE(kept.data.sharesStorageWith(large.data));

  // A cache folder that cannot hold folders (it is a file).
  test::writeFile(cache_.file("plain-file"), std::string("x"));
  ArtworkSpill::setCacheFolder(cache_.file("plain-file"));
  // A new seed gives a picture that has not been spilled before, so no earlier file can serve it.
  const Artwork other = pictureOfSize(70000, 5);
  EXPECT_TRUE(ArtworkSpill::spill(other).data.sharesStorageWith(other.data));
}

TEST_F(ArtworkSpillTest, ListsKeepLengthAndOrder) {
  const Artwork small = pictureOfSize(10);
  const Artwork large = pictureOfSize(80000);
  const Artwork empty;
  // The list mixes a picture below the limit, one above it and one without data; only the middle
  // one changes its storage.
  const auto out = ArtworkSpill::spill(std::vector<Artwork>{small, large, empty});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0].data.sharesStorageWith(small.data));
  EXPECT_EQ(out[1], large);
  EXPECT_FALSE(out[1].data.sharesStorageWith(large.data));
  EXPECT_EQ(out[2], empty);
}

// Gives the id of a process that has ended. The child leaves with _exit so that it doesn't run the
// test program's exit handlers or flush its copied buffers. The waitpid call matters: until it is
// reaped, a finished child still holds its id and looks alive to a check by signal.
pid_t deadProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST_F(ArtworkSpillTest, SweepRemovesOnlyFoldersOfDeadProcesses) {
  ArtworkSpill::spill(pictureOfSize(70000));  // our own folder
  const pid_t dead = deadProcess();
  // Names the sweep must leave alone: three ids of running processes (our own, process 1 and our
  // parent), a name that is no number, and a number too large for a 32-bit process id, which must
  // not be cut down to some other id.
  const std::vector<std::string> kept{std::to_string(getpid()), "1", std::to_string(getppid()),
                                      "not-a-number", "99999999999"};
  for (const std::string& name : kept) fs::create_directories(root() + "/" + name);
  // The nested folder and file make sure that the sweep removes the whole tree, not just an empty
  // folder.
  fs::create_directories(root() + "/" + std::to_string(dead) + "/inner");
  test::writeFile(root() + "/" + std::to_string(dead) + "/inner/file", std::string("x"));

  ArtworkSpill::sweepStale();

  EXPECT_FALSE(fs::exists(root() + "/" + std::to_string(dead)));
  for (const std::string& name : kept) {
    EXPECT_TRUE(fs::exists(root() + "/" + name)) << name;
  }

  ArtworkSpill::removeOwnFolder();
  EXPECT_FALSE(fs::exists(ownFolder()));
  // Removing our own folder must leave the root and the folders of other processes in place.
  EXPECT_TRUE(fs::exists(root() + "/1"));
}

TEST(ArtworkSpillRoot, FollowsTheUserCacheFolder) {
  const char* oldXdg = std::getenv("XDG_CACHE_HOME");
  // Copied before the variable is changed, since setenv may invalidate the pointer that getenv
  // returned.
  const std::string saved = oldXdg ? oldXdg : "";
  ArtworkSpill::setCacheFolder(std::nullopt);

  setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
  ArtworkSpill::setCacheFolder(std::nullopt);
  EXPECT_EQ(ArtworkSpill::rootFolder(), "/somewhere/cache/Orvellion/ArtSpill");

  setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored
  // HOME keeps its value, or gets a fallback when unset, because the expected path below is built
  // from it and a null pointer can't become a string.
  setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
  ArtworkSpill::setCacheFolder(std::nullopt);
  EXPECT_EQ(ArtworkSpill::rootFolder(),
            std::string(std::getenv("HOME")) + "/.cache/Orvellion/ArtSpill");

  // The pointer decides, not the saved text: an unset variable and an empty one both leave `saved`
  // empty, but only the first may be unset again.
  if (oldXdg) {
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
  // Done after the environment is restored, so later tests don't keep a root taken from the values
  // set here.
  ArtworkSpill::setCacheFolder(std::nullopt);
}

}  // namespace
}  // namespace orv
