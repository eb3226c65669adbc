/*
 * Decodes the opening of a song, converts it to 16-bit mono at Chromaprint's rate and collects
 * both the compressed and the raw fingerprint; a separate comparison scores two raw ones. Sound
 * flows buffer by buffer from the audio file through the resampler into the Chromaprint context.
 * The order matters: the context is started before it is fed, the resampler is emptied before the
 * context is finished, and the fingerprints are read only after that. A failure to open, start,
 * feed or finish is thrown as fingerprintFailed.
 */
#include "recognition/song_fingerprint.h"

#include <chromaprint.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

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

// Turns the decoded sound into what the fingerprinter works on (16-bit mono
// at its own rate), as fpcalc does: the fingerprinter then neither mixes nor
// resamples, which is most of its work at a song's own rate.
class Downmix {
 public:
  // When either set-up step fails, swr_free resets the pointer to null, and that null is what
  // ready() reports.
  Downmix(int rate, int channels, int outRate) {
    AVChannelLayout in{};
    av_channel_layout_default(&in, channels);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&swr_, &mono, AV_SAMPLE_FMT_S16, outRate, &in, AV_SAMPLE_FMT_FLT, rate,
                            0, nullptr) < 0 ||
        swr_init(swr_) < 0) {
      swr_free(&swr_);
    }
    av_channel_layout_uninit(&in);
  }
  ~Downmix() { swr_free(&swr_); }
  Downmix(const Downmix&) = delete;
  Downmix& operator=(const Downmix&) = delete;

  bool ready() const { return swr_ != nullptr; }

  // The samples of `frames` interleaved frames (none: what is still held).
  const std::vector<std::int16_t>& convert(const float* samples, std::int64_t frames) {
    const int in = static_cast<int>(frames);
    // This is an upper bound that counts samples still held from earlier calls, so the buffer is
    // sized to it first and cut to the real count afterwards. The returned reference is to this
    // one buffer, which the next call overwrites.
    const int room = swr_get_out_samples(swr_, in);
    out_.resize(static_cast<std::size_t>(std::max(room, 0)));
    auto* to = reinterpret_cast<std::uint8_t*>(out_.data());
    const auto* from = reinterpret_cast<const std::uint8_t*>(samples);
    // A null input tells the resampler to flush its held samples instead of waiting for more.
    const int made = room > 0 ? swr_convert(swr_, &to, room, samples ? &from : nullptr, in) : 0;
    out_.resize(static_cast<std::size_t>(std::max(made, 0)));
    return out_;
  }

 private:
  SwrContext* swr_ = nullptr;
  std::vector<std::int16_t> out_;
};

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
  const int printRate = context ? chromaprint_get_sample_rate(context.get()) : 0;
  // Without a usable Chromaprint rate the file's own rate stands in, only so that the converter
  // can be built; the check below then throws.
  Downmix downmix(rate, channels, printRate > 0 ? printRate : rate);
  if (!context || printRate <= 0 || !downmix.ready() ||
      !chromaprint_start(context.get(), printRate, 1)) {
    throw OrvellionError::fingerprintFailed("the fingerprinter could not start");
  }
  auto feed = [&context](const std::vector<std::int16_t>& samples) {
    if (samples.empty()) return;
    if (!chromaprint_feed(context.get(), samples.data(), static_cast<int>(samples.size()))) {
      throw OrvellionError::fingerprintFailed("the fingerprinter refused the sound");
    }
  };

  SongFingerprint print;
  const auto wanted = static_cast<std::int64_t>(listenSeconds * rate);
  std::int64_t heard = 0;
  PcmBuffer buffer;
  while (heard < wanted) {
    // The last request is shortened to what is left: at 44,100 Hz, 5,292,000 frames are wanted, so
    // after 161 full buffers only 16,352 are asked for. A failed read ends the loop just as the
    // end of the song does, and what was heard until then is still fingerprinted. A song of
    // exactly the wanted length leaves reachedEnd false.
    if (!file->read(buffer, std::min(kBufferFrames, wanted - heard)) || buffer.frameLength == 0) {
      print.reachedEnd = true;
      break;
    }
    feed(downmix.convert(buffer.samples.data(), buffer.frameLength));
    heard += buffer.frameLength;
  }
  // The resampler holds back a few samples for its filter; they must be fed before the context is
  // finished.
  feed(downmix.convert(nullptr, 0));
  if (!chromaprint_finish(context.get())) {
    throw OrvellionError::fingerprintFailed("the fingerprinter could not finish");
  }
  // Frames are counted before resampling, so they are divided by the file's rate and not by
  // Chromaprint's.
  print.heardSeconds = static_cast<double>(heard) / rate;

  char* compressed = nullptr;
  if (!chromaprint_get_fingerprint(context.get(), &compressed) || compressed == nullptr) {
    throw OrvellionError::fingerprintFailed("no fingerprint");
  }
  print.compressed = compressed;
  // Chromaprint allocated this text, so it must be released with its own function once copied.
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
    // With ten frames on each side, offset 3 compares i from 0 to 6 and offset -3 compares i from
    // 3 to 9.
    const std::ptrdiff_t last = std::min(static_cast<std::ptrdiff_t>(a.size()),
                                         static_cast<std::ptrdiff_t>(b.size()) - offset);
    const std::ptrdiff_t overlap = last - first;
    // This also drops offsets with no overlap or a negative one, so the division below never meets
    // zero. With a shorter side of 100 frames, an overlap of 24 is skipped and one of 25 counts.
    if (overlap * 4 < shorter) continue;
    std::int64_t differing = 0;
    for (std::ptrdiff_t i = first; i < last; ++i) {
      differing +=
          std::popcount(a[static_cast<std::size_t>(i)] ^ b[static_cast<std::size_t>(i + offset)]);
    }
    // Each frame has 32 bits: 8 differing bits over a single frame give 0.75.
    best = std::max(best,
                    1.0 - static_cast<double>(differing) / (32.0 * static_cast<double>(overlap)));
  }
  return best;
}

}  // namespace orv
