// FileTagEngine writes MPEG-4 files of the layouts ffmpeg makes (fragmented
// or not, the tags before or after the audio) so that they play as before and
// can be written again, and a save that would leave the audio away from where
// the file's tables point never replaces the song. ffmpeg, which plays the
// files, is the judge of the audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/tagging/engine_test_files.h"
#include "safety/atomic_writer.h"
#include "support/orvellion_error.h"
#include "tagging/mp4_box.h"
#include "tagging/mp4_sample_map.h"
#include "testlib/audio_tools.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using FileBytes = std::vector<std::uint8_t>;

class FileTagEngineMp4 : public test::EngineFilesTest {
 protected:
  // The failure of a write, or none.
  std::optional<std::string> writeFailure(const TagSet& tags, const std::string& path) {
    try {
      engine_.write(tags, path);
    } catch (const OrvellionError& e) {
      return e.message();
    }
    return std::nullopt;
  }
};

// Where the top-level box of `type` starts, or none.
std::optional<std::uint64_t> topBox(const FileBytes& file, const std::string& type) {
  for (const auto& box : Mp4SampleMap::of(file).boxes) {
    if (box.type == type) return box.begin;
  }
  return std::nullopt;
}

void setSize(FileBytes& file, std::uint64_t box, std::uint32_t size) {
  for (int i = 0; i < 4; ++i) file[box + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
}

std::uint32_t sizeAt(const FileBytes& file, std::uint64_t box) {
  return *MP4Box::u32(file, box);
}

// Every index entry of the file names the start of a "moof" box.
bool indexLeadsToFragments(const std::string& path) {
  const auto map = Mp4SampleMap::of(test::readFile(path));
  return std::all_of(map.fragments.begin(), map.fragments.end(), [&](std::uint64_t at) {
    return std::any_of(map.boxes.begin(), map.boxes.end(), [&](const Mp4SampleMap::Box& box) {
      return box.type == "moof" && box.begin == at;
    });
  });
}

// A longer title, then a cover, grow the tags twice; the second write starts
// from what the first one saved.
TEST_F(FileTagEngineMp4, EveryLayoutPlaysAsBeforeAfterTwoWrites) {
  struct Layout {
    const char* name;
    std::vector<std::string> muxing;
    bool fragmented;
  };
  const std::vector<std::string> quarterSeconds{"-frag_duration", "250000"};
  auto fragments = [&](const char* flags) {
    std::vector<std::string> args{"-movflags", flags};
    args.insert(args.end(), quarterSeconds.begin(), quarterSeconds.end());
    return args;
  };
  const std::vector<Layout> layouts{
      // Fragments with base data offsets and an empty "moov", as for a pipe.
      {"fragmented.m4a", fragments("frag_keyframe+empty_moov"), true},
      // The first part in "moov", the rest in fragments.
      {"fragmented after a first part.m4a", fragments("frag_keyframe"), true},
      // Fragments that count from their own "moof" box (DASH).
      {"dash.m4a", fragments("+frag_keyframe+default_base_moof"), true},
      {"plain.m4a", {}, false},
      {"faststart.m4a", {"-movflags", "+faststart"}, false},
  };
  const auto cover = test::makeNoisePicture("png", 40, 40, dir_.path());
  ASSERT_FALSE(cover.empty());
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const std::string path = dir_.file(layout.name);
    ASSERT_TRUE(test::makeTone(path, 2, layout.muxing));
    if (layout.fragmented) {
      ASSERT_GE(Mp4SampleMap::of(test::readFile(path)).fragments.size(), 4u);
    }
    const std::string packets = test::audioStreamMd5(path);
    const std::string decoded = test::decodedMd5(path);
    ASSERT_FALSE(decoded.empty());

    TagSet tags = engine_.read(path);
    tags.title = "Harbour Lights (Live at the Old Lighthouse, Remastered)";
    for (int write = 1; write <= 2; ++write) {
      SCOPED_TRACE("write " + std::to_string(write));
      if (write == 2) {
        tags.artworks.emplace_back(Bytes(cover), Artwork::PictureType::frontCover);
      }
      ASSERT_EQ(writeFailure(tags, path), std::nullopt);
      EXPECT_EQ(engine_.read(path).title, tags.title);
      EXPECT_EQ(test::audioStreamMd5(path), packets) << "other sample bytes";
      EXPECT_EQ(test::decodedMd5(path), decoded) << "ffmpeg plays it otherwise";
      EXPECT_TRUE(indexLeadsToFragments(path));
    }
  }
}

// A "moov" box that runs to the end of the file, and a "meta" box in the
// QuickTime layout (no version and flags) which TagLib reads, are written,
// and written again.
TEST_F(FileTagEngineMp4, OddButSoundBoxesAreWrittenTwice) {
  const std::string source = dir_.file("source.m4a");
  ASSERT_TRUE(test::makeTone(source, 1, {"-metadata", "title=Harbour Lights"}));
  const FileBytes original = test::readFile(source);
  const auto moov = topBox(original, "moov");
  ASSERT_TRUE(moov);
  ASSERT_FALSE(topBox(original, "mdat") > moov) << "ffmpeg puts the tags after the audio";

  FileBytes openEnded = original;
  setSize(openEnded, *moov, 0);

  FileBytes quickTime = original;
  const std::string meta = "meta";
  const auto at = std::search(quickTime.begin(), quickTime.end(), meta.begin(), meta.end());
  ASSERT_NE(at, quickTime.end());
  const std::uint64_t metaBox = static_cast<std::uint64_t>(at - quickTime.begin()) - 4;
  const std::uint64_t udtaBox = metaBox - 8;
  ASSERT_EQ(std::string(quickTime.begin() + udtaBox + 4, quickTime.begin() + udtaBox + 8), "udta");
  quickTime.erase(quickTime.begin() + metaBox + 8, quickTime.begin() + metaBox + 12);
  for (const std::uint64_t box : {*moov, udtaBox, metaBox}) {
    setSize(quickTime, box, sizeAt(quickTime, box) - 4);
  }

  const std::string decoded = test::decodedMd5(source);
  for (const auto& [name, bytes] :
       {std::pair{"moov to the end.m4a", openEnded}, std::pair{"QuickTime meta.m4a", quickTime}}) {
    SCOPED_TRACE(name);
    const std::string path = dir_.file(name);
    test::writeFile(path, bytes);
    ASSERT_EQ(test::decodedMd5(path), decoded) << "ffmpeg plays the fixture";
    EXPECT_EQ(engine_.read(path).title, "Harbour Lights");
    for (const char* title : {"Harbour Lights (Live at the Old Lighthouse)", "Harbour Lights"}) {
      TagSet tags;
      tags.title = title;
      ASSERT_EQ(writeFailure(tags, path), std::nullopt);
      EXPECT_EQ(engine_.read(path).title, title);
      EXPECT_EQ(test::decodedMd5(path), decoded);
    }
    const FileBytes written = test::readFile(path);
    EXPECT_EQ(sizeAt(written, *moov), written.size() - *moov) << "the box's real size";
  }
}

// TagLib corrects the chunk offsets of the first "moov" box only: in a file
// that carries a second one, that box's table keeps pointing at where the
// audio was. The write checks its copy and refuses it; the song is not
// replaced and no copy is left.
TEST_F(FileTagEngineMp4, ASaveThatWouldMoveTheAudioNeverReplacesTheSong) {
  const std::string path = dir_.file("two tables.m4a");
  ASSERT_TRUE(test::makeTone(path, 1, {"-movflags", "+faststart"}));
  FileBytes bytes = test::readFile(path);
  const auto moov = topBox(bytes, "moov");
  ASSERT_TRUE(moov);
  const std::uint32_t moovSize = sizeAt(bytes, *moov);
  // Both tables point at the audio behind the second box.
  const FileBytes second(bytes.begin() + *moov, bytes.begin() + *moov + moovSize);
  bytes.insert(bytes.begin() + *moov + moovSize, second.begin(), second.end());
  const std::string stco = "stco";
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), stco.begin(), stco.end())) != bytes.end(); ++at) {
    const std::uint64_t table = static_cast<std::uint64_t>(at - bytes.begin()) + 4;
    const std::uint32_t count = *MP4Box::u32(bytes, table + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t entry = table + 8 + 4 * std::uint64_t{i};
      setSize(bytes, entry, sizeAt(bytes, entry) + moovSize);
    }
  }
  test::writeFile(path, bytes);
  ASSERT_FALSE(test::decodedMd5(path).empty()) << "ffmpeg plays the fixture";

  TagSet tags;
  tags.title = "Harbour Lights (Live at the Old Lighthouse, Remastered)";
  const std::optional<std::string> failure = writeThroughCopy(tags, path);
  ASSERT_TRUE(failure) << "the song was replaced";
  EXPECT_EQ(*failure,
            "Could not read or write tags: write two tables.m4a: Saving its tags would leave the "
            "MPEG-4 audio file's tables pointing away from its audio, so it is not written.");
  EXPECT_EQ(test::readFile(path), bytes);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_FALSE(AtomicWriter::isOwnTemp(entry.path().filename().string(), "two tables.m4a"));
  }
}

}  // namespace
}  // namespace orv
