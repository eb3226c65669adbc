#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace orv {

// One MPEG audio frame header (Layers I to III of MPEG-1, MPEG-2 and
// MPEG-2.5), as the MP3 length reader and the check of an MP3 write's audio
// need it.
struct MPEGFrameHeader {
  bool lowSamplingFrequency = false;  // MPEG-2 or MPEG-2.5
  int layer = 0;                      // 1, 2 or 3
  int sampleRate = 0;                 // Hz
  int bitrate = 0;                    // bit/s
  int frameLength = 0;                // bytes, padding included
  int channels = 0;                   // 1 for single channel, else 2
  std::uint32_t word = 0;

  // Bit rates in kbit/s by bit-rate index: Layer III by row (0 MPEG-1,
  // 1 MPEG-2/2.5), Layers I and II by row and layer.
  static const int layer3Rates[2][15];
  static const int otherRates[2][2][15];

  // The header a 32-bit word holds; absent without frame sync, for a reserved
  // layer, sample rate or bit-rate index, and for free-format frames.
  static std::optional<MPEGFrameHeader> parse(std::uint32_t word);

  // The big-endian word at `offset`; absent when fewer than four bytes are
  // there or the offset is negative.
  static std::optional<std::uint32_t> at(std::span<const std::uint8_t> bytes, std::int64_t offset);
};

}  // namespace orv
