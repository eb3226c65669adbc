// Measuring a song for the fingerprint slot: header length, full decode and
// the messages that turn a song away, on real clips made at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "recognition/fingerprint_engine.h"
#include "recognition/song_length_engine.h"
#include "recognition/song_length_reader.h"
#include "recognition/unreadable_audio.h"
#include "support/orvellion_error.h"
#include "testlib/audio_tools.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

std::string messageFor(const std::string& path) {
  try {
    SongLengthEngine().fingerprint(path);
  } catch (const OrvellionError& e) {
    EXPECT_EQ(e.kind(), OrvellionError::Kind::unreadableAudio);
    EXPECT_EQ(e.message(), e.text());
    return e.message();
  }
  ADD_FAILURE() << "measured " << path;
  return {};
}

// Keeps the first `share` of the file's bytes.
void cut(const std::string& from, const std::string& to, double share) {
  auto bytes = test::readFile(from);
  bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
  test::writeFile(to, bytes);
}

std::size_t find(const std::vector<std::uint8_t>& bytes, const char* text) {
  const auto it = std::search(bytes.begin(), bytes.end(), text, text + std::strlen(text));
  EXPECT_NE(it, bytes.end()) << text;
  return static_cast<std::size_t>(it - bytes.begin());
}

class SongLengthEngineTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(SongLengthEngineTest, PlayableSongsGetTheirLengthAndAnEmptyFingerprint) {
  const std::string mp3 = dir_.file("song.mp3");
  ASSERT_TRUE(test::makeTone(mp3, 30.5, {"-q:a", "4", "-ar", "44100"}));
  EXPECT_EQ(SongLengthEngine().fingerprint(mp3), (Fingerprint{30.5, ""}));
  // Cut short after 15 seconds: still the length of the song the file was
  // made from, as its header counts it (a file whose sound stops too soon to
  // hear is turned away as damaged, below).
  const std::string halved = dir_.file("halved.mp3");
  cut(mp3, halved, 0.5);
  EXPECT_EQ(SongLengthEngine().fingerprint(halved), (Fingerprint{30.5, ""}));

  // No header length: the whole sound is decoded.
  const std::string m4a = dir_.file("song.m4a");
  ASSERT_TRUE(test::makeTone(m4a, 20.25));
  auto bytes = test::readFile(m4a);
  const std::size_t mdhd = find(bytes, "mdhd");
  std::fill_n(bytes.begin() + static_cast<long>(mdhd + 4 + 16), 4, 0xFF);
  test::writeFile(m4a, bytes);
  ASSERT_EQ(SongLengthReader::seconds(m4a), std::nullopt);
  const Fingerprint decoded = SongLengthEngine().fingerprint(m4a);
  EXPECT_NEAR(decoded.duration, 20.25, 0.05);
  EXPECT_EQ(decoded.fingerprint, "");
}

TEST_F(SongLengthEngineTest, AHeaderLengthOfZeroSecondsFallsBackToTheSound) {
  // An Info tag claiming one frame less most of it as delay and padding:
  // 100 samples, 2 ms, which rounds to 0.00 seconds.
  const std::string path = dir_.file("song.mp3");
  ASSERT_TRUE(test::makeTone(path, 5, {"-b:a", "128k", "-ar", "44100"}));
  auto bytes = test::readFile(path);
  const std::size_t info = find(bytes, "Info");
  const std::uint8_t frames[] = {0, 0, 0, 1};
  std::copy(std::begin(frames), std::end(frames), bytes.begin() + static_cast<long>(info + 8));
  const std::size_t lame = info + 120;
  ASSERT_EQ(std::memcmp(bytes.data() + lame, "Lav", 3), 0);
  // Delay 576 and padding 476, packed into three bytes.
  bytes[lame + 21] = 0x24;
  bytes[lame + 22] = 0x01;
  bytes[lame + 23] = 0xDC;
  test::writeFile(path, bytes);
  ASSERT_EQ(SongLengthReader::seconds(path), std::nullopt);

  const Fingerprint measured = SongLengthEngine().fingerprint(path);
  EXPECT_NEAR(measured.duration, 5, 0.05);
}

TEST_F(SongLengthEngineTest, ClipsThatCannotBeIdentifiedAreTurnedAwayWithTheirReason) {
  const std::string blip = dir_.file("blip.wav");
  ASSERT_TRUE(test::makeTone(blip, 0.4));
  EXPECT_EQ(messageFor(blip),
            "Too short to identify - the file is less than a second long.  Nothing was changed.");

  // 2.2 s of sound in a file whose Info tag says 3 s.
  const std::string clip = dir_.file("clip.mp3");
  const std::string whole = dir_.file("three.mp3");
  ASSERT_TRUE(test::makeTone(whole, 3, {"-b:a", "128k", "-ar", "44100"}));
  cut(whole, clip, 2.2 / 3);
  const auto sound = SongLengthReader::soundSeconds(clip, INFINITY);
  ASSERT_TRUE(sound.has_value());
  ASSERT_NEAR(*sound, 2.2, 0.1);
  EXPECT_EQ(messageFor(clip),
            "Too short to identify - the file is only 2 seconds long.  Nothing was changed.");

  // A 245 s song cut off after 1.2 s.
  const std::string song = dir_.file("song.mp3");
  const std::string damaged = dir_.file("damaged.mp3");
  ASSERT_TRUE(test::makeTone(song, 245));
  cut(song, damaged, 1.2 / 245);
  EXPECT_EQ(messageFor(damaged),
            "Damaged file - the sound stops after 1 second (it should run 4 minutes).  Nothing "
            "was changed.");

  const std::string noise = dir_.file("noise.mp3");
  test::writeFile(noise, std::string(20000, 'x'));
  EXPECT_EQ(messageFor(noise),
            "Can't read this file's sound - it may be damaged, copy-protected, or in a format "
            "Orvellion can't read.  Nothing was changed.");
}

TEST(UnreadableAudioTest, SpokenLengths) {
  const std::pair<double, const char*> cases[] = {
      {0.4, "less than a second"},
      {0.999, "less than a second"},
      {1, "1 second"},
      {1.49, "1 second"},
      {1.5, "2 seconds"},
      {59.4, "59 seconds"},
      {59.5, "1 minute"},
      {89, "1 minute"},
      {90, "2 minutes"},
      {245, "4 minutes"},
  };
  for (const auto& [seconds, spoken] : cases) {
    EXPECT_EQ(UnreadableAudio::spoken(seconds), spoken) << seconds;
  }
}

TEST(UnreadableAudioTest, MessagesByPlayableAndFileLength) {
  const std::string unreadable =
      "Can't read this file's sound - it may be damaged, copy-protected, or in a format "
      "Orvellion can't read.  Nothing was changed.";
  const std::string shortTwo =
      "Too short to identify - the file is only 2 seconds long.  Nothing was changed.";
  struct Case {
    std::optional<double> playable;
    std::optional<double> file;
    std::string message;
  };
  const Case cases[] = {
      {std::nullopt, 245, unreadable},
      {1.2, 245,
       "Damaged file - the sound stops after 1 second (it should run 4 minutes).  Nothing was "
       "changed."},
      {2.2, 3, shortTwo},
      {2.2, 9.9, shortTwo},  // an estimate below 10 s never says damaged
      {5, 10, "Too short to identify - the file is only 5 seconds long.  Nothing was changed."},
      {4.9, 10,
       "Damaged file - the sound stops after 5 seconds (it should run 10 seconds).  Nothing was "
       "changed."},
      {0.4, std::nullopt,
       "Too short to identify - the file is less than a second long.  Nothing was changed."},
      {12, std::nullopt, unreadable},
      {30, 40, unreadable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnreadableAudio::message(c.playable, c.file), c.message)
        << c.playable.value_or(-1) << " / " << c.file.value_or(-1);
  }
}

TEST(NoFingerprintLookupTest, KnowsNoCandidates) {
  NoFingerprintLookup lookup;
  EXPECT_TRUE(lookup.lookup(Fingerprint{200, ""}).empty());
}

}  // namespace
}  // namespace orv
