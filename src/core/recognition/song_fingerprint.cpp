#include "recognition/song_fingerprint.h"

#include <chromaprint.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "recognition/audio_file.h"
#include "support/orvellion_error.h"

namespace orv {

namespace {

constexpr std::int64_t kBufferFrames = 32768;

struct ContextDeleter {
  void operator()(ChromaprintContext* context) const { chromaprint_free(context); }
};

std::int16_t toInt16(float sample) {
  if (!(sample == sample)) return 0;  // NaN
  const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
  return static_cast<std::int16_t>(std::lrint(scaled));
}

}  // namespace

SongFingerprint SongFingerprint::of(const std::string& path) {
  std::string failure;
  const auto file = AudioFile::open(path, &failure);
  if (!file) throw OrvellionError::fingerprintFailed(failure.empty() ? "cannot open" : failure);
  const int rate = file->sampleRate();
  const int channels = file->channels();
  if (rate <= 0 || channels <= 0) throw OrvellionError::fingerprintFailed("no sound");

  std::unique_ptr<ChromaprintContext, ContextDeleter> context(
      chromaprint_new(CHROMAPRINT_ALGORITHM_DEFAULT));
  if (!context || !chromaprint_start(context.get(), rate, channels)) {
    throw OrvellionError::fingerprintFailed("the fingerprinter could not start");
  }

  SongFingerprint print;
  const auto wanted = static_cast<std::int64_t>(listenSeconds * rate);
  std::int64_t heard = 0;
  PcmBuffer buffer;
  std::vector<std::int16_t> samples;
  while (heard < wanted) {
    if (!file->read(buffer, std::min(kBufferFrames, wanted - heard)) || buffer.frameLength == 0) {
      print.reachedEnd = true;
      break;
    }
    samples.resize(buffer.samples.size());
    std::transform(buffer.samples.begin(), buffer.samples.end(), samples.begin(), toInt16);
    if (!chromaprint_feed(context.get(), samples.data(), static_cast<int>(samples.size()))) {
      throw OrvellionError::fingerprintFailed("the fingerprinter refused the sound");
    }
    heard += buffer.frameLength;
  }
  if (!chromaprint_finish(context.get())) {
    throw OrvellionError::fingerprintFailed("the fingerprinter could not finish");
  }
  print.heardSeconds = static_cast<double>(heard) / rate;

  char* compressed = nullptr;
  if (!chromaprint_get_fingerprint(context.get(), &compressed) || compressed == nullptr) {
    throw OrvellionError::fingerprintFailed("no fingerprint");
  }
  print.compressed = compressed;
  chromaprint_dealloc(compressed);

  std::uint32_t* raw = nullptr;
  int size = 0;
  if (chromaprint_get_raw_fingerprint(context.get(), &raw, &size) && raw != nullptr) {
    print.raw.assign(raw, raw + std::max(size, 0));
  }
  chromaprint_dealloc(raw);
  if (print.compressed.empty() || print.raw.empty()) {
    throw OrvellionError::fingerprintFailed("the sound is too short to fingerprint");
  }
  return print;
}

double SongFingerprint::similarity(const std::vector<std::uint32_t>& a,
                                   const std::vector<std::uint32_t>& b, int maxOffset) {
  const auto shorter = static_cast<std::ptrdiff_t>(std::min(a.size(), b.size()));
  if (shorter == 0) return 0;
  double best = 0;
  for (int offset = -maxOffset; offset <= maxOffset; ++offset) {
    // a[i] is compared with b[i + offset].
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, -offset);
    const std::ptrdiff_t last = std::min(static_cast<std::ptrdiff_t>(a.size()),
                                         static_cast<std::ptrdiff_t>(b.size()) - offset);
    const std::ptrdiff_t overlap = last - first;
    if (overlap * 4 < shorter) continue;
    std::int64_t differing = 0;
    for (std::ptrdiff_t i = first; i < last; ++i) {
      differing +=
          std::popcount(a[static_cast<std::size_t>(i)] ^ b[static_cast<std::size_t>(i + offset)]);
    }
    best = std::max(best,
                    1.0 - static_cast<double>(differing) / (32.0 * static_cast<double>(overlap)));
  }
  return best;
}

}  // namespace orv
