/*
 * Runs FileIdentityReader against real files in a temporary directory and compares its answers
 * with another source: stat for the identity, a hash of the same bytes in memory, or the
 * attributes that were just set. Hashing and identity report a missing file as std::system_error,
 * the attribute calls as OrvellionError, while the link count falls back to 1. The attribute tests
 * write through setXattrs, read back through listXattrs and then feed that listing to a second
 * file. Parts that need privileges or a special mount are left out where the machine does not
 * allow them.
 */
#include "safety/file_identity_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <system_error>

#include "support/hashing.h"
#include "support/orvellion_error.h"
#include "testlib/private_mount.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using test::TempDir;

// Each char becomes one byte and no terminator is added, so "hello" gives five bytes.
std::vector<std::uint8_t> bytesOf(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(FileIdentityReader, HashesWholeFilesAcrossBlockEdges) {
  TempDir dir;
  // The sizes sit on and around multiples of 1 MiB: 1048576 bytes fill one exactly, 1048577 spill
  // a single byte into the next, and 3145721 end seven bytes short of the third. A read loop that
  // lost a short last block would give another digest.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20,
                           (std::size_t{1} << 20) + 1, (std::size_t{3} << 20) - 7}) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    std::string path = dir.file("f" + std::to_string(size));
    test::writeFile(path, data);
    EXPECT_EQ(FileIdentityReader::sha256Hex(path), Hashing::sha256Hex(data)) << size;
  }
  // The loop compares two results of the program's own hashing, so a mistake common to both would
  // pass. This fixed digest of the zero-length file does not depend on either.
  EXPECT_EQ(FileIdentityReader::sha256Hex(dir.file("f0")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_THROW(FileIdentityReader::sha256Hex(dir.file("missing")), std::system_error);
}

TEST(FileIdentityReader, IdentityDescribesTheFileItself) {
  TempDir dir;
  std::string path = dir.file("song.mp3");
  test::writeFile(path, "twelve bytes");
  // The mode of a new file depends on the process's umask, so it is set outright. The expected
  // 0640 further down is the permission bits alone, without the file type bits that st_mode also
  // carries.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);

  FileIdentity id = FileIdentityReader::identity(path);
  EXPECT_EQ(id.path, path);
  EXPECT_EQ(id.inode, st.st_ino);
  EXPECT_EQ(id.size, 12u);
  EXPECT_EQ(id.mode, 0640);
  EXPECT_EQ(id.uid, st.st_uid);
  EXPECT_EQ(id.gid, st.st_gid);
  EXPECT_FALSE(id.volumeID.empty());
  EXPECT_EQ(id, FileIdentityReader::identity(path));

  // A link is described as the link, not its target.
  ASSERT_EQ(::symlink(path.c_str(), dir.file("link.mp3").c_str()), 0);
  // A lookup that followed the link would return the inode of song.mp3, and the two would be
  // equal.
  EXPECT_NE(FileIdentityReader::identity(dir.file("link.mp3")).inode, id.inode);

  // An unknown birth time must not compare equal to a known one that happens to be the clock's
  // epoch, so the optional itself takes part in the comparison.
  FileIdentity withoutBirth = id;
  withoutBirth.birthtime.reset();
  FileIdentity withBirth = id;
  withBirth.birthtime = std::chrono::system_clock::time_point{};
  EXPECT_NE(withoutBirth, withBirth);

  EXPECT_THROW(FileIdentityReader::identity(dir.file("missing.mp3")), std::system_error);
}

TEST(FileIdentityReader, LinkCount) {
  TempDir dir;
  test::writeFile(dir.file("a.mp3"), "x");
  EXPECT_EQ(FileIdentityReader::linkCount(dir.file("a.mp3")), 1);
  ASSERT_EQ(::link(dir.file("a.mp3").c_str(), dir.file("b.mp3").c_str()), 0);
  EXPECT_EQ(FileIdentityReader::linkCount(dir.file("a.mp3")), 2);
  // Unlike identity, this does not throw for a missing file: it answers 1, the same as for a file
  // with no other name.
  EXPECT_EQ(FileIdentityReader::linkCount(dir.file("missing.mp3")), 1);
}

TEST(FileIdentityReader, CopiesUserAttributesAsTheirBytes) {
  TempDir dir;
  std::string from = dir.file("from.mp3");
  std::string to = dir.file("to.mp3");
  test::writeFile(from, "a");
  test::writeFile(to, "b");
  // One ordinary value, one empty value that must still be listed, and one name of 12 bytes (5 for
  // "user.", 2 raw bytes, 5 for " name") that would be damaged by any conversion to text.
  const Xattrs attributes = {
      {"user.comment", bytesOf("hello")},
      {"user.empty", {}},
      {std::string("user.\xff\xfe name", 12), {0, 1, 2, 255}},  // not UTF-8
  };
  FileIdentityReader::setXattrs(attributes, from);
  // A system namespace stays with its file (root may set trusted.*).
  bool hasTrusted = ::setxattr(from.c_str(), "trusted.orvellion", "t", 1, 0) == 0;

  // The whole map is compared, so the test also fails if the trusted attribute, where it could be
  // set, shows up in the listing.
  EXPECT_EQ(FileIdentityReader::listXattrs(from), attributes);
  FileIdentityReader::setXattrs(FileIdentityReader::listXattrs(from), to);
  EXPECT_EQ(FileIdentityReader::listXattrs(to), attributes);
  if (hasTrusted) {
    // With no buffer and size 0, getxattr returns the length of the value, or -1 on failure, so a
    // negative result means the attribute did not arrive.
    EXPECT_LT(::getxattr(to.c_str(), "trusted.orvellion", nullptr, 0), 0);
    // Only user names are ever set, whatever the map holds.
    FileIdentityReader::setXattrs({{"trusted.other", bytesOf("x")}}, to);
    EXPECT_LT(::getxattr(to.c_str(), "trusted.other", nullptr, 0), 0);
  }

  test::writeFile(dir.file("plain.mp3"), "c");
  EXPECT_TRUE(FileIdentityReader::listXattrs(dir.file("plain.mp3")).empty());
}

TEST(FileIdentityReader, AttributeFailuresNameTheCallAndPath) {
  TempDir dir;
  std::string missing = dir.file("missing.mp3");
  try {
    FileIdentityReader::listXattrs(missing);
    FAIL() << "listed a missing file";
  } catch (const OrvellionError& e) {
    EXPECT_EQ(e, OrvellionError::ioFailure("listxattr failed for " + missing +
                                           ": No such file or directory"));
  }
  try {
    FileIdentityReader::setXattrs({{"user.a", bytesOf("1")}}, missing);
    FAIL() << "set on a missing file";
  } catch (const OrvellionError& e) {
    EXPECT_EQ(e, OrvellionError::ioFailure("setxattr(user.a) failed for " + missing +
                                           ": No such file or directory"));
  }
}

TEST(FileIdentityReader, FileSystemWithoutAttributesHasNone) {
  TempDir dir;
  std::string mountPoint = dir.file("ramfs");
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  int result = test::runWithPrivateMount(mountPoint, "ramfs", [&] {
    std::string path = mountPoint + "/song.mp3";
    test::writeFile(path, "audio");
    // If the attribute can be set after all, this mount cannot show the case, and the test is
    // skipped instead of failed.
    if (::setxattr(path.c_str(), "user.a", "1", 1, 0) == 0) return test::kMountUnavailable;
    // Having no attribute support must read as an empty map, not as an error. The code 10 marks a
    // listing that was not empty.
    return FileIdentityReader::listXattrs(path).empty() ? 0 : 10;
  });
  if (result == test::kMountUnavailable) GTEST_SKIP() << "no attribute-less file system here";
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace orv
