// Header lengths of real files made at test time, compared with what ffprobe
// reads, and the fallbacks when a header cannot be trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "recognition/song_length_reader.h"
#include "support/orvellion_error.h"
#include "testlib/audio_tools.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Header lengths are rounded to two decimals.
constexpr double kRounding = 0.0051;

enum class Reference {
  container,  // ffprobe's container duration
  decoded,    // the sound ffprobe decodes: files whose LAME tag names the encoder delay
  // None: without a Xing tag the length of a variable-rate MP3 is estimated
  // from its first frame's bit rate, which need not be the average (ffprobe
  // estimates otherwise and is as far off). Only a length must come out.
  estimate,
};

struct MadeFile {
  const char* name;
  double seconds;
  std::vector<std::string> args;
  Reference reference;
};

std::optional<double> reference(const std::string& path, Reference kind) {
  return kind == Reference::container ? test::ffprobeSeconds(path)
                                      : test::ffprobeDecodedSeconds(path);
}

// The offset of the first occurrence of a box type in a file's bytes.
std::size_t boxAt(const std::vector<std::uint8_t>& bytes, const char* type) {
  const auto it = std::search(bytes.begin(), bytes.end(), type, type + 4);
  EXPECT_NE(it, bytes.end()) << type;
  return static_cast<std::size_t>(it - bytes.begin()) - 4;
}

void write32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

class SongLengthReaderTest : public ::testing::Test {
 protected:
  std::string make(const std::string& name, double seconds,
                   const std::vector<std::string>& args = {}) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(test::makeTone(path, seconds, args)) << name;
    return path;
  }

  test::TempDir dir_;
};

const MadeFile kFormats[] = {
    {"cbr-info.mp3", 30.5, {"-b:a", "128k", "-ar", "44100"}, Reference::decoded},
    {"cbr-bare.mp3",
     30.5,
     {"-b:a", "128k", "-ar", "44100", "-write_xing", "0"},
     Reference::container},
    {"vbr-xing.mp3", 30.5, {"-q:a", "4", "-ar", "44100"}, Reference::decoded},
    {"vbr-bare.mp3", 30.5, {"-q:a", "4", "-ar", "44100", "-write_xing", "0"}, Reference::estimate},
    {"mpeg2.mp3", 12.25, {"-b:a", "24k", "-ar", "16000"}, Reference::decoded},
    {"stereo-48k.mp3", 7.5, {"-ac", "2", "-ar", "48000", "-b:a", "192k"}, Reference::decoded},
    {"tone.m4a", 20.25, {}, Reference::container},
    {"tone.flac", 20.25, {}, Reference::container},
    {"tone.wav", 20.25, {}, Reference::container},
    {"tone.aiff", 20.25, {}, Reference::container},
    {"tone.ogg", 20.25, {}, Reference::container},
};

void PrintTo(const MadeFile& f, std::ostream* out) {
  *out << f.name;
}

class HeaderLengthTest : public SongLengthReaderTest,
                         public ::testing::WithParamInterface<MadeFile> {};

TEST_P(HeaderLengthTest, AgreesWithFfprobe) {
  const MadeFile& f = GetParam();
  const std::string path = make(f.name, f.seconds, f.args);
  const auto seconds = SongLengthReader::seconds(path);
  ASSERT_TRUE(seconds.has_value());
  if (f.reference == Reference::estimate) {
    EXPECT_GT(*seconds, 0);
    return;
  }
  const auto expected = reference(path, f.reference);
  ASSERT_TRUE(expected.has_value());
  EXPECT_NEAR(*seconds, *expected, kRounding);
  EXPECT_EQ(*seconds, std::round(*seconds * 100) / 100) << "two decimals";
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, HeaderLengthTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name;
                         });

TEST_F(SongLengthReaderTest, TagsAroundTheMP3AudioDoNotChangeItsLength) {
  // Without a Xing tag the length comes from the audio bytes, so a tag
  // counted as audio would lengthen it.
  for (const char* kind : {"bare", "vbr"}) {
    SCOPED_TRACE(kind);
    const std::vector<std::string> args =
        std::string(kind) == "bare"
            ? std::vector<std::string>{"-b:a", "64k", "-ar", "44100", "-write_xing", "0"}
            : std::vector<std::string>{"-q:a", "6", "-ar", "44100"};
    const std::string plain = make(std::string(kind) + ".mp3", 25, args);
    const auto expected = SongLengthReader::seconds(plain);
    ASSERT_TRUE(expected.has_value());

    // An ID3v2 tag larger than the bytes read for the frames.
    const std::string tagged = dir_.file(std::string(kind) + "-id3.mp3");
    test::copyFile(plain, tagged);
    ASSERT_TRUE(test::addLargeID3v2(tagged, 300000));
    ASSERT_GT(fs::file_size(tagged), fs::file_size(plain) + 290000);
    EXPECT_EQ(SongLengthReader::seconds(tagged), expected);

    for (const bool withID3v1 : {false, true}) {
      const std::string ape =
          dir_.file(std::string(kind) + (withID3v1 ? "-ape-v1.mp3" : "-ape.mp3"));
      test::copyFile(plain, ape);
      ASSERT_TRUE(test::addAPETag(ape, 40000, withID3v1));
      EXPECT_EQ(SongLengthReader::seconds(ape), expected) << "ID3v1: " << withID3v1;
    }
  }
}

TEST_F(SongLengthReaderTest, FlacBehindAnID3v2TagIsMeasuredFromItsFrameCount) {
  const std::string flac = make("tone.flac", 14.5);
  std::vector<std::uint8_t> bytes = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x08, 0};  // 1,024 bytes
  bytes.resize(10 + 1024);
  const auto audio = test::readFile(flac);
  bytes.insert(bytes.end(), audio.begin(), audio.end());
  const std::string tagged = dir_.file("tagged.flac");
  test::writeFile(tagged, bytes);
  EXPECT_EQ(SongLengthReader::seconds(tagged), 14.5);
}

TEST_F(SongLengthReaderTest, AnMP3CutShortIsAsLongAsTheSongItWasMadeFrom) {
  // The Xing tag (or the Info tag of a constant rate) still counts the whole
  // song: that is the length the music database knows the song by, while the
  // sound left stops early.
  for (const char* name : {"vbr.mp3", "cbr.mp3"}) {
    SCOPED_TRACE(name);
    const std::string whole = make(name, 60,
                                   std::string(name) == "vbr.mp3"
                                       ? std::vector<std::string>{"-q:a", "4", "-ar", "44100"}
                                       : std::vector<std::string>{"-b:a", "96k", "-ar", "44100"});
    ASSERT_EQ(SongLengthReader::seconds(whole), 60);
    auto bytes = test::readFile(whole);
    bytes.resize(bytes.size() * 4 / 10);
    const std::string cut = dir_.file(std::string("cut-") + name);
    test::writeFile(cut, bytes);
    EXPECT_EQ(SongLengthReader::seconds(cut), 60);
    const auto sound = SongLengthReader::soundSeconds(cut, INFINITY);
    ASSERT_TRUE(sound.has_value());
    EXPECT_NEAR(*sound, 24, 2);
  }
}

TEST_F(SongLengthReaderTest, AnMP4LengthThatIsUnknownOrImplausibleIsNoHeaderLength) {
  const std::string m4a = make("tone.m4a", 20.25);
  const auto original = test::readFile(m4a);
  ASSERT_EQ(SongLengthReader::seconds(m4a), 20.25);
  const std::size_t mdhd = boxAt(original, "mdhd");
  const std::size_t elst = boxAt(original, "elst");

  // Fragmented and unfinished files write a media duration of all ones.
  auto unknown = original;
  write32(unknown, mdhd + 8 + 16, 0xFFFFFFFF);
  const std::string unknownPath = dir_.file("unknown.m4a");
  test::writeFile(unknownPath, unknown);
  EXPECT_EQ(SongLengthReader::seconds(unknownPath), std::nullopt);

  // Fifty days of sound in 84 kB.
  auto huge = original;
  write32(huge, elst + 8 + 8, 0xFFFFFFF0);
  const std::string hugePath = dir_.file("huge.m4a");
  test::writeFile(hugePath, huge);
  EXPECT_EQ(SongLengthReader::seconds(hugePath), std::nullopt);
}

TEST_F(SongLengthReaderTest, FilesWithoutSoundHaveNoLengths) {
  const std::string empty = dir_.file("empty.mp3");
  test::writeFile(empty, std::string());
  const std::string text = dir_.file("notes.mp3");
  test::writeFile(text, std::string(5000, 'a'));
  const std::string playlist = dir_.file("list.m3u8.mp3");
  test::writeFile(playlist, std::string("#EXTM3U\n#EXTINF:10,\nfile:") + empty + "\n");
  for (const std::string& path : {empty, text, playlist, dir_.file("missing.mp3")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(SongLengthReader::seconds(path), std::nullopt);
    EXPECT_EQ(SongLengthReader::soundSeconds(path, 10), std::nullopt);
    EXPECT_EQ(SongLengthReader::audioSeconds(path), std::nullopt);
    EXPECT_EQ(SongLengthReader::sampleCountMilliseconds(path), std::nullopt);
  }
}

TEST_F(SongLengthReaderTest, DecodingStopsAtTheLimitOrTheEnd) {
  const std::string wav = make("tone.wav", 3.5, {"-ar", "8000"});
  // 32,768-frame buffers at 8,000 Hz: the limit is passed by less than one.
  const auto probe = SongLengthReader::soundSeconds(wav, 1.0);
  ASSERT_TRUE(probe.has_value());
  EXPECT_GE(*probe, 1.0);
  EXPECT_LE(*probe, 1.0 + 32768.0 / 8000);
  EXPECT_EQ(SongLengthReader::soundSeconds(wav, INFINITY), 3.5);
  EXPECT_EQ(SongLengthReader::sampleCountMilliseconds(wav), 3500);
  EXPECT_EQ(SongLengthReader::audioSeconds(wav), 3.5);
}

TEST_F(SongLengthReaderTest, EveryTaggedAudioFixtureIsMeasuredWithoutACrash) {
  int measured = 0;
  for (const auto& entry : fs::directory_iterator(test::sharedFixture("tagged-audio"))) {
    const std::string path = entry.path().string();
    if (path.ends_with(".txt")) continue;
    SCOPED_TRACE(path);
    if (const auto seconds = SongLengthReader::seconds(path)) {
      EXPECT_GT(*seconds, 0);
      ++measured;
    }
    (void)SongLengthReader::soundSeconds(path, 3);
    (void)SongLengthReader::audioSeconds(path);
  }
  EXPECT_GT(measured, 10);
}

}  // namespace
}  // namespace orv
