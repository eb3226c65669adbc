// The MPEG audio frame header: what each version and layer gives, and the
// words that are no header.
#include <gtest/gtest.h>

#include <cstdint>

#include "tagging/mpeg_frame_header.h"

namespace orv {
namespace {

TEST(MPEGFrameHeaderTest, RejectsReservedAndFreeFormatWords) {
  for (const std::uint32_t word :
       {0xFFDB9040u, 0xFFF99040u, 0xFFFB0040u, 0xFFFBF040u, 0xFFFB9C40u}) {
    EXPECT_FALSE(MPEGFrameHeader::parse(word).has_value()) << std::hex << word;
  }
}

TEST(MPEGFrameHeaderTest, FrameLengthsAndRatesOfEachVersionAndLayer) {
  struct Case {
    std::uint32_t word;
    int layer, sampleRate, bitrate, frameLength, channels;
  };
  const Case cases[] = {
      {0xFFFB9040, 3, 44100, 128000, 417, 2},  // MPEG-1 Layer III
      {0xFFFB9240, 3, 44100, 128000, 418, 2},  // with padding
      {0xFFF380C0, 3, 22050, 64000, 208, 1},   // MPEG-2 Layer III, single channel
      {0xFFE31840, 3, 8000, 8000, 72, 2},      // MPEG-2.5 Layer III
      {0xFFFDA000, 2, 44100, 192000, 626, 2},  // MPEG-1 Layer II
      {0xFFFFE000, 1, 44100, 448000, 484, 2},  // MPEG-1 Layer I: 4-byte slots
  };
  for (const Case& c : cases) {
    const auto h = MPEGFrameHeader::parse(c.word);
    ASSERT_TRUE(h.has_value()) << std::hex << c.word;
    EXPECT_EQ(h->layer, c.layer);
    EXPECT_EQ(h->sampleRate, c.sampleRate);
    EXPECT_EQ(h->bitrate, c.bitrate);
    EXPECT_EQ(h->frameLength, c.frameLength);
    EXPECT_EQ(h->channels, c.channels);
  }
}

}  // namespace
}  // namespace orv
