// The MP3 header readers on bytes built by hand: Xing, LAME and VBRI tags,
// the constant-bit-rate estimate, ID3v2 and APE tag bounds.
#include <gtest/gtest.h>

#include <cstring>

#include "recognition/mp3_length.h"
#include "recognition/song_length.h"
#include "tagging/mpeg_frame_header.h"

namespace orv {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// MPEG-1 Layer III, 128 kbit/s, 44,100 Hz, joint stereo: 417-byte frames.
constexpr std::uint32_t kMpeg1 = 0xFFFB9040;

void put32(Bytes8& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

void putText(Bytes8& b, std::size_t at, const char* text) {
  if (b.size() < at + std::strlen(text)) b.resize(at + std::strlen(text));
  std::memcpy(b.data() + at, text, std::strlen(text));
}

// `count` frames of `word` one after another.
Bytes8 frames(std::uint32_t word, int count) {
  const auto h = MPEGFrameHeader::parse(word);
  Bytes8 b;
  for (int i = 0; i < count; ++i) put32(b, b.size(), word), b.resize(b.size() + h->frameLength - 4);
  return b;
}

// A first frame with a Xing (or Info) tag holding frame and byte counts and
// a LAME tag with the encoder delay and padding, followed by plain frames.
Bytes8 xingFile(std::uint32_t frameCount, std::uint32_t byteCount, int delay, int padding,
                const char* name = "Xing") {
  Bytes8 b = frames(kMpeg1, 40);
  putText(b, 36, name);
  put32(b, 40, 0x0000000F);  // frames, bytes, table of contents, quality
  put32(b, 44, frameCount);
  put32(b, 48, byteCount);
  const std::size_t lame = 52 + 100 + 4;
  putText(b, lame, "LAME3.100");
  b[lame + 21] = static_cast<std::uint8_t>(delay >> 4);
  b[lame + 22] = static_cast<std::uint8_t>(((delay & 0xF) << 4) | (padding >> 8));
  b[lame + 23] = static_cast<std::uint8_t>(padding & 0xFF);
  return b;
}

TEST(MP3LengthTest, XingFramesLessTheEncoderDelayAndPadding) {
  const Bytes8 b = xingFile(10000, 0, 576, 1000, "Info");
  EXPECT_EQ(MP3Length::milliseconds(b, 0, 4000000), 261188);
  const MP3Length::InfoTag tag = MP3Length::infoTag(b, *MPEGFrameHeader::parse(kMpeg1));
  EXPECT_EQ(tag.delay, 576);
  EXPECT_EQ(tag.padding, 1000);
}

TEST(MP3LengthTest, TheByteCountDecidesWhetherTheFrameCountHolds) {
  // Frame count 10,000 gives 261,188 ms; the estimate at 128 kbit/s from
  // the second frame on gives another length.
  const std::int64_t start = 1000;
  const Bytes8 b = xingFile(10000, 1000000, 576, 1000);
  const auto size = [&](std::int64_t avail) { return avail + start + 4; };
  EXPECT_EQ(MP3Length::milliseconds(b, start, size(1062500)), 261188);
  EXPECT_EQ(MP3Length::milliseconds(b, start, size(1000000)), 261188);
  EXPECT_EQ(MP3Length::milliseconds(b, start, size(937500)), 261188);
  // More bytes than counted: a joined file, measured by its bit rate.
  EXPECT_EQ(MP3Length::milliseconds(b, start, size(1062501)), (1062501 + 4 - 417) * 8 / 128);
  // Fewer bytes than counted: a file cut short. The frame count is the length
  // of the song it was made from, which is what the music database knows.
  EXPECT_EQ(MP3Length::milliseconds(b, start, size(937499)), 261188);
  EXPECT_EQ(MP3Length::milliseconds(b, start, size(400000)), 261188);
}

TEST(MP3LengthTest, VBRITagReplacesTheCounts) {
  Bytes8 b = frames(kMpeg1, 40);
  putText(b, 36, "VBRI");
  b[40] = 0, b[41] = 1;  // version
  put32(b, 46, 500000);
  put32(b, 50, 1000);
  EXPECT_EQ(MP3Length::milliseconds(b, 0, 500000), 1000 * 1152 * 1000 / 44100);
  // Cut short, the VBRI count still gives the song's length.
  EXPECT_EQ(MP3Length::milliseconds(b, 0, 200000), 1000 * 1152 * 1000 / 44100);
  b[41] = 2;  // an unknown version is no VBRI tag
  EXPECT_EQ(MP3Length::milliseconds(b, 0, 500000), 500000 * 8 / 128);
}

TEST(MP3LengthTest, ConstantBitRateEstimateNeedsTwoAgreeingHeaders) {
  // 4,000,000 audio bytes at 128 kbit/s.
  EXPECT_EQ(MP3Length::milliseconds(frames(kMpeg1, 100), 0, 4000000), 250000);

  // Junk before the frames is skipped; the audio is counted from the first frame.
  Bytes8 b(1000, 0x11);
  const Bytes8 audio = frames(kMpeg1, 100);
  b.insert(b.end(), audio.begin(), audio.end());
  EXPECT_EQ(MP3Length::milliseconds(b, 0, 1000 + 4000000), 250000);

  // A second header with another bit rate agrees; another sample rate or
  // channel mode does not.
  Bytes8 mixed = frames(kMpeg1, 1);
  put32(mixed, mixed.size(), 0xFFFBA040);
  EXPECT_TRUE(MP3Length::milliseconds(mixed, 0, 4000000).has_value());
  for (const std::uint32_t other : {0xFFFB9440u, 0xFFFB90C0u}) {
    Bytes8 lone = frames(kMpeg1, 1);
    put32(lone, lone.size(), other);
    EXPECT_EQ(MP3Length::milliseconds(lone, 0, 4000000), std::nullopt) << std::hex << other;
  }
  // No pair within the first 65,536 bytes.
  Bytes8 late(70000, 0);
  const Bytes8 tail = frames(kMpeg1, 3);
  late.insert(late.end(), tail.begin(), tail.end());
  EXPECT_EQ(MP3Length::milliseconds(late, 0, 4000000), std::nullopt);
  EXPECT_EQ(MP3Length::milliseconds(Bytes8{}, 0, 4000000), std::nullopt);
}

std::vector<std::uint8_t> readFrom(const Bytes8& file, std::int64_t offset, std::int64_t count) {
  if (offset < 0 || offset >= static_cast<std::int64_t>(file.size())) return {};
  const auto end = std::min<std::int64_t>(offset + count, static_cast<std::int64_t>(file.size()));
  return Bytes8(file.begin() + offset, file.begin() + end);
}

TEST(SongLengthTest, LeadingID3v2TagsAreAllSkipped) {
  Bytes8 file;
  const Bytes8 v3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x01, 0x00};     // 128 bytes
  const Bytes8 v4 = {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0x00, 0x20};  // 32 bytes + footer
  file.insert(file.end(), v3.begin(), v3.end());
  file.resize(10 + 128);
  file.insert(file.end(), v4.begin(), v4.end());
  file.resize(file.size() + 32 + 10);
  const std::int64_t audio = static_cast<std::int64_t>(file.size());
  put32(file, file.size(), kMpeg1);
  const auto read = [&](std::int64_t o, std::int64_t c) { return readFrom(file, o, c); };
  EXPECT_EQ(SongLength::id3v2End(read), audio);

  // A size byte of 0x80 or more ends the walk at the tag's own start.
  file[10 + 128 + 8] = 0x80;
  EXPECT_EQ(SongLength::id3v2End(read), 10 + 128);
  EXPECT_EQ(SongLength::id3v2End([](std::int64_t, std::int64_t) { return Bytes8{}; }), 0);
}

Bytes8 apeFooter(std::uint32_t size, bool withHeader) {
  Bytes8 f(32, 0);
  putText(f, 0, "APETAGEX");
  f[12] = static_cast<std::uint8_t>(size), f[13] = static_cast<std::uint8_t>(size >> 8);
  if (withHeader) f[23] = 0x80;
  return f;
}

TEST(SongLengthTest, TrailingAPETagBytes) {
  Bytes8 tail(40, 0xAA);
  const Bytes8 footer = apeFooter(300, true);
  tail.insert(tail.end(), footer.begin(), footer.end());
  EXPECT_EQ(SongLength::trailingAPEBytes(tail), 300 + 32);

  Bytes8 v1 = {'T', 'A', 'G'};
  v1.resize(128);
  Bytes8 withV1 = tail;
  withV1.insert(withV1.end(), v1.begin(), v1.end());
  EXPECT_EQ(SongLength::trailingAPEBytes(withV1), 300 + 32 + 128);

  Bytes8 onlyV1(40, 0xAA);
  onlyV1.insert(onlyV1.end(), v1.begin(), v1.end());
  EXPECT_EQ(SongLength::trailingAPEBytes(onlyV1), 0);
  EXPECT_EQ(SongLength::trailingAPEBytes(Bytes8(20, 0)), 0);
}

TEST(SongLengthTest, ALengthMustFitTheFileAtOneKilobitASecond) {
  EXPECT_TRUE(SongLength::plausible(8000, 1000));
  EXPECT_FALSE(SongLength::plausible(8001, 1000));
  EXPECT_TRUE(SongLength::plausible(INT64_MAX, INT64_MAX));
}

}  // namespace
}  // namespace orv
