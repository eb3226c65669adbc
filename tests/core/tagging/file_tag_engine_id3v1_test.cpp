// FileTagEngine and the ID3v1 block at the end of an MP3 file: the fields a
// write did not change keep their old bytes, no block is added, and what
// only looks like a block is no block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "tagging/id3/id3v1_tag.h"
#include "testlib/audio_tools.h"
#include "testlib/id3_test_bytes.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using namespace test::id3;

class FileTagEngineID3v1 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!toolsAvailable()) GTEST_SKIP() << "ffmpeg or python3-mutagen missing";
    ArtworkSpill::setCacheFolder(dir_.file("cache"));
  }
  void TearDown() override { ArtworkSpill::setCacheFolder(std::nullopt); }
  test::TempDir dir_;
  FileTagEngine engine_;
};

TEST_F(FileTagEngineID3v1, UnchangedFieldsKeepTheirOldBytes) {
  const std::string path = dir_.file("v1.mp3");
  ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame", "-write_id3v1", "1", "-id3v2_version", "3",
                               "-metadata", "title=Old", "-metadata", "artist=Artist", "-metadata",
                               "album=Album", "-metadata", "date=1999", "-metadata", "track=7"}));
  // Bytes after the first zero of the artist field, which no save keeps.
  auto original = test::readFile(path);
  const std::size_t at = original.size() - 128;
  ASSERT_EQ(std::memcmp(original.data() + at, "TAG", 3), 0);
  std::memcpy(original.data() + at + 33 + 10, "junk", 4);
  test::writeFile(path, original);
  const ByteVec oldBlock(original.end() - 128, original.end());

  TagSet t = engine_.read(path);
  ASSERT_EQ(t.artist, "Artist");
  t.title = "New";
  engine_.write(t, path);

  const auto after = test::readFile(path);
  const auto block = ID3v1Tag::trailing(after);
  ASSERT_TRUE(block);
  EXPECT_EQ(std::string(block->begin() + 3, block->begin() + 6), "New");
  EXPECT_EQ(ByteVec(block->begin() + 33, block->end()),
            ByteVec(oldBlock.begin() + 33, oldBlock.end()));

  // A file without a block gets none.
  const std::string bare = dir_.file("bare.mp3");
  ASSERT_TRUE(makeAudio(bare, {"-c:a", "libmp3lame", "-id3v2_version", "3"}));
  engine_.write(t, bare);
  EXPECT_FALSE(ID3v1Tag::trailing(test::readFile(bare)));
}

// A changed release date and track number reach the block as their new year
// and track byte, not as blanks.
TEST_F(FileTagEngineID3v1, ChangedYearAndTrackCarryTheirNewValues) {
  const std::string path = dir_.file("v1.mp3");
  ASSERT_TRUE(makeAudio(
      path, {"-c:a", "libmp3lame", "-write_id3v1", "1", "-id3v2_version", "3", "-metadata",
             "title=Old", "-metadata", "date=1999", "-metadata", "track=7"}));
  TagSet t = engine_.read(path);
  t.releaseDate = "2001-02-03";
  t.trackNumber = 3;
  t.trackTotal = 12;
  engine_.write(t, path);

  const auto block = ID3v1Tag::trailing(test::readFile(path));
  ASSERT_TRUE(block);
  EXPECT_EQ(std::string(block->begin() + 93, block->begin() + 97), "2001");
  EXPECT_EQ((*block)[125], 0);
  EXPECT_EQ((*block)[126], 3);
  EXPECT_EQ(std::string(block->begin() + 3, block->begin() + 6), "Old");
}

// An APE tag ending the file holds "TAG" in its header ("APETAGEX"): a save
// that makes it so long that this lands 128 bytes before the end leaves it
// whole, since a file that had no ID3v1 block gets none to remove.
TEST_F(FileTagEngineID3v1, AnApeTagEndingTheFileIsNeverTakenForABlock) {
  const std::string source = dir_.file("source.mp3");
  ASSERT_TRUE(makeAudio(source, {"-c:a", "libmp3lame", "-id3v2_version", "3"}));
  ASSERT_TRUE(test::addAPETag(source, 4, false));
  const std::string ape = "APETAGEX";
  for (std::size_t length = 1; length <= 80; ++length) {
    SCOPED_TRACE("comment of " + std::to_string(length));
    const std::string path = dir_.file("ape.mp3");
    test::copyFile(source, path);
    TagSet tags = engine_.read(path);
    tags.comment = std::string(length, 'c');
    engine_.write(tags, path);
    const auto after = test::readFile(path);
    ASSERT_GE(after.size(), 32u);
    EXPECT_TRUE(std::equal(ape.begin(), ape.end(), after.end() - 32)) << "the APE tag is cut";
    EXPECT_EQ(engine_.read(path).comment, tags.comment);
  }
}

}  // namespace
}  // namespace orv
