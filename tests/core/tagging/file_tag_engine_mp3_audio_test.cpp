// FileTagEngine keeps every audio frame of an MP3 file: a save that would cut
// them, because TagLib trusts the size an APE tag's footer states, never
// replaces the song. ffmpeg, which plays the files, is the judge of the audio.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/tagging/engine_test_files.h"
#include "testlib/audio_tools.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using FileBytes = std::vector<std::uint8_t>;

class FileTagEngineMp3Audio : public test::EngineFilesTest {};

// An APEv2 tag with its header and one item, a title, whose footer states
// `overstated` bytes more than the tag holds.
FileBytes apeTitle(const std::string& title, std::uint32_t overstated) {
  FileBytes item;
  auto put32 = [](FileBytes& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  put32(item, static_cast<std::uint32_t>(title.size()));
  put32(item, 0);
  for (const char c : std::string("Title")) item.push_back(static_cast<std::uint8_t>(c));
  item.push_back(0);
  item.insert(item.end(), title.begin(), title.end());
  const auto size = static_cast<std::uint32_t>(item.size() + 32);
  auto frame = [&](std::uint32_t tagSize, std::uint32_t flags) {
    FileBytes f{'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
    for (const std::uint32_t v : {2000u, tagSize, 1u, flags}) put32(f, v);
    f.resize(32, 0);
    return f;
  };
  FileBytes tag = frame(size, 0xA0000000);
  tag.insert(tag.end(), item.begin(), item.end());
  const FileBytes footer = frame(size + overstated, 0x80000000);
  tag.insert(tag.end(), footer.begin(), footer.end());
  return tag;
}

// A twelve-second song that LAME encoded, with an Info frame first, and an
// APE tag after its audio. With a footer that states 20,000 bytes too many,
// TagLib's save would put the new tag where 48 frames are: the write is
// refused and the song stays as it was. With a true footer every frame stays.
TEST_F(FileTagEngineMp3Audio, AnApeSizeThatClaimsAudioFramesNeverCutsThem) {
  const std::string source = dir_.file("source.mp3");
  ASSERT_TRUE(test::makeTone(source, 12, {"-ac", "2", "-ar", "44100", "-b:a", "128k"}));
  const FileBytes encoded = test::readFile(source);
  const std::string decoded = test::decodedMd5(source);
  ASSERT_FALSE(decoded.empty());
  test::TempDir folder;
  for (const std::uint32_t overstated : {20000u, 0u}) {
    SCOPED_TRACE("overstated by " + std::to_string(overstated));
    const std::string path = folder.file("Nordlys.mp3");
    FileBytes bytes = encoded;
    const FileBytes ape = apeTitle("Nordlys", overstated);
    bytes.insert(bytes.end(), ape.begin(), ape.end());
    test::writeFile(path, bytes);
    ASSERT_EQ(test::decodedMd5(path), decoded) << "ffmpeg plays the fixture";

    TagSet tags = engine_.read(path);
    tags.title = "Nordlys (Live at the Old Lighthouse, Remastered)";
    const std::optional<std::string> failure = writeThroughCopy(tags, path);
    if (overstated != 0) {
      ASSERT_TRUE(failure) << "the song was replaced";
      EXPECT_EQ(*failure,
                "Could not read or write tags: write Nordlys.mp3: Saving its tags would cut the "
                "MP3 file's audio, so it is not written.");
      EXPECT_EQ(test::readFile(path), bytes);
    } else {
      ASSERT_FALSE(failure) << *failure;
      EXPECT_EQ(engine_.read(path).title, tags.title);
      EXPECT_EQ(test::decodedMd5(path), decoded);
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      EXPECT_EQ(entry.path().filename(), "Nordlys.mp3") << "a copy is left";
    }
  }
}

// An ID3v2 tag that does not start the file, after other bytes, whose stated
// size runs over frames that players play: TagLib takes it for the file's tag
// and rewrites all that size, so the write is refused and the song stays.
TEST_F(FileTagEngineMp3Audio, ATagAfterOtherBytesNeverTakesTheFramesItsSizeCovers) {
  const std::string source = dir_.file("source.mp3");
  ASSERT_TRUE(test::makeTone(
      source, 4, {"-ac", "1", "-b:a", "64k", "-write_xing", "0", "-id3v2_version", "0"}));
  const FileBytes encoded = test::readFile(source);
  const std::size_t covered = 4000;
  FileBytes bytes(1000, 'x');
  bytes.insert(bytes.end(), {'I', 'D', '3', 3, 0, 0});
  for (int k = 3; k >= 0; --k)
    bytes.push_back(static_cast<std::uint8_t>((covered >> (7 * k)) & 0x7F));
  bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  test::TempDir folder;
  const std::string path = folder.file("Havet.mp3");
  test::writeFile(path, bytes);
  const std::string decoded = test::decodedMd5(path);
  ASSERT_FALSE(decoded.empty()) << "ffmpeg plays the fixture";

  TagSet tags = engine_.read(path);
  tags.title = "Havet (Live at the Old Lighthouse)";
  const std::optional<std::string> failure = writeThroughCopy(tags, path);
  ASSERT_TRUE(failure) << "the song was replaced";
  EXPECT_EQ(*failure,
            "Could not read or write tags: write Havet.mp3: Saving its tags would cut the MP3 "
            "file's audio, so it is not written.");
  EXPECT_EQ(test::readFile(path), bytes);
  EXPECT_EQ(test::decodedMd5(path), decoded);
}

}  // namespace
}  // namespace orv
