#pragma once

#include <cstdint>
#include <vector>

namespace orv {

// Decoded sound: 32-bit float samples, interleaved by channel, at the file's
// own sample rate.
struct PcmBuffer {
  int sampleRate = 0;
  int channels = 0;
  std::int64_t frameLength = 0;  // frames held; samples.size() == frameLength × channels
  std::vector<float> samples;
};

}  // namespace orv
