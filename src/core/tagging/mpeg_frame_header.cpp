/*
 * Decodes the 32-bit header of an MPEG audio frame into rate, length and channel count. A caller
 * takes a big-endian word from a byte span with `at` and passes it to `parse`, which slices its
 * bit fields and looks the bit rate up in the two tables. Neither keeps state, and both answer
 * with an empty optional when there is nothing usable.
 */
#include "tagging/mpeg_frame_header.h"

namespace orv {

const int MPEGFrameHeader::layer3Rates[2][15] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

const int MPEGFrameHeader::otherRates[2][2][15] = {
    {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    },
    {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    },
};

std::optional<MPEGFrameHeader> MPEGFrameHeader::parse(std::uint32_t word) {
  if (word < 0xFFE00000u) return std::nullopt;
  const unsigned version = (word >> 19) & 0x3;
  const unsigned layerBits = (word >> 17) & 0x3;
  const unsigned bitrateIndex = (word >> 12) & 0xF;
  const unsigned rateIndex = (word >> 10) & 0x3;
  // These checks also guard the lookups below: rate index 3 would run past baseRates, bit-rate
  // index 15 past a table row, and layer bits 0 would give layer 4.
  if (layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
    return std::nullopt;
  }
  static const int baseRates[3] = {44100, 48000, 32000};
  MPEGFrameHeader h;
  h.word = word;
  h.layer = 4 - static_cast<int>(layerBits);
  h.lowSamplingFrequency = version != 3;
  // 10 is MPEG-2; 00 (MPEG-2.5) and the reserved 01 quarter the base rate.
  const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
  h.sampleRate = baseRates[rateIndex] / divisor;
  const int row = h.lowSamplingFrequency ? 1 : 0;
  const int kbps =
      h.layer == 3 ? layer3Rates[row][bitrateIndex] : otherRates[row][h.layer - 1][bitrateIndex];
  h.bitrate = kbps * 1000;
  const int padding = (word >> 9) & 0x1;
  if (h.layer == 1) {
    h.frameLength = (12000 * kbps / h.sampleRate + padding) * 4;
  } else if (h.layer == 2 || !h.lowSamplingFrequency) {
    // For example, 0xFFFB9000 is MPEG-1 Layer III at 128 kbit/s and 44100 Hz without padding: 417
    // bytes.
    h.frameLength = 144000 * kbps / h.sampleRate + padding;
  } else {
    // Low-rate Layer III frames hold half as many samples, hence the doubled divisor: 64 kbit/s at
    // 22050 Hz gives 208 bytes.
    h.frameLength = 144000 * kbps / (2 * h.sampleRate) + padding;
  }
  h.channels = ((word >> 6) & 0x3) == 3 ? 1 : 2;
  return h;
}

std::optional<std::uint32_t> MPEGFrameHeader::at(std::span<const std::uint8_t> bytes,
                                                 std::int64_t offset) {
  // The size is tested before the subtraction, which would wrap for spans under four bytes. With
  // ten bytes, offset 6 is the last accepted.
  if (offset < 0 || bytes.size() < 4 || static_cast<std::uint64_t>(offset) > bytes.size() - 4) {
    return std::nullopt;
  }
  const auto* p = bytes.data() + offset;
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

}  // namespace orv
