// Chromaprint fingerprints of tunes made with ffmpeg at test time.
#include <gtest/gtest.h>

#include "recognition/song_fingerprint.h"
#include "support/orvellion_error.h"
#include "testlib/audio_tools.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

TEST(SongFingerprint, TheSameSongGivesFingerprintsThatMatchAndAnotherSongDoesNot) {
  test::TempDir dir;
  const std::string mp3 = dir.file("tune.mp3");
  const std::string flac = dir.file("tune.flac");
  const std::string other = dir.file("other.flac");
  ASSERT_TRUE(test::makeTune(mp3, 40, 1));
  ASSERT_TRUE(test::makeTune(flac, 40, 1));
  ASSERT_TRUE(test::makeTune(other, 40, 2));

  const SongFingerprint first = SongFingerprint::of(mp3);
  const SongFingerprint again = SongFingerprint::of(mp3);
  EXPECT_EQ(first.raw, again.raw);
  EXPECT_EQ(first.compressed, again.compressed);
  EXPECT_TRUE(first.reachedEnd);
  EXPECT_NEAR(first.heardSeconds, 40, 0.2);

  // The lossy and the lossless copy match as fingerprint matching counts it;
  // another tune is as alike as chance.
  const SongFingerprint lossless = SongFingerprint::of(flac);
  EXPECT_GT(SongFingerprint::similarity(first.raw, lossless.raw), 0.9);
  EXPECT_LT(SongFingerprint::similarity(first.raw, SongFingerprint::of(other).raw), 0.75);
}

// AcoustID knows songs by the fingerprints fpcalc computes: ours must be the
// same, whatever the file's rate and channels.
TEST(SongFingerprint, EqualsWhatFpcalcComputes) {
  test::TempDir dir;
  const std::string stereo = dir.file("stereo.flac");
  const std::string mono = dir.file("mono.wav");
  ASSERT_TRUE(test::makeTune(stereo, 40, 4));
  ASSERT_EQ(test::runProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", stereo, "-ac", "1",
                              "-ar", "22050", mono}),
            0);
  for (const std::string& path : {stereo, mono}) {
    std::string out;
    // fpcalc 1.5.1 calls the end of a file shorter than the length a decoding
    // error (exit status 3) after it printed the whole fingerprint.
    test::runProgram({"fpcalc", "-length", "120", path}, &out);
    const auto at = out.find("FINGERPRINT=");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string expected = out.substr(at + 12, out.find('\n', at) - at - 12);
    EXPECT_EQ(SongFingerprint::of(path).compressed, expected) << path;
  }
}

TEST(SongFingerprint, OnlyTheFirstTwoMinutesAreHeard) {
  test::TempDir dir;
  const std::string path = dir.file("long.flac");
  ASSERT_TRUE(test::makeTune(path, 130, 3));
  const SongFingerprint print = SongFingerprint::of(path);
  EXPECT_FALSE(print.reachedEnd);
  EXPECT_DOUBLE_EQ(print.heardSeconds, SongFingerprint::listenSeconds);
}

TEST(SongFingerprint, SoundThatCannotBeHeardFails) {
  test::TempDir dir;
  const std::string blip = dir.file("blip.flac");
  ASSERT_TRUE(test::makeTune(blip, 0.3, 1));
  const std::string junk = dir.file("junk.mp3");
  FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("this is no audio at all", f);
  std::fclose(f);
  for (const std::string& path : {blip, junk, dir.file("missing.mp3")}) {
    try {
      SongFingerprint::of(path);
      ADD_FAILURE() << path;
    } catch (const OrvellionError& error) {
      EXPECT_EQ(error.kind(), OrvellionError::Kind::fingerprintFailed) << path;
    }
  }
}

}  // namespace
}  // namespace orv
