/*
 * Decodes one audio stream of a local file into interleaved float frames through FFmpeg. open
 * fills a State; read then calls decodeMore until enough is pending, decodeMore feeds packets to
 * the decoder, and consume converts each decoded frame and appends it to pending, from whose front
 * read takes. A seek only moves the demuxer and notes its target; the following read finds out
 * where decoding resumed and drops the frames before the target. All of this changes State without
 * a lock, so calls on one object must not overlap.
 */
#include "recognition/audio_file.h"

#include <algorithm>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace orv {

namespace {

// The demuxers of the audio containers we read. Others (playlists, concat
// lists, image sequences) can pull in further files or network addresses.
constexpr const char* kFormats = "mp3,mov,flac,wav,w64,aiff,ogg,aac";

std::string describe(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Opens a local file with its stream information read; a null context and
// the error code on failure.
AVFormatContext* openInput(const std::string& path, int* error) {
  // The log level belongs to the whole process, so the first file opened here silences FFmpeg for
  // every other user of it too.
  static std::once_flag quiet;
  // Damaged files make FFmpeg log a line per bad frame; what matters reaches
  // callers as results.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  AVDictionary* options = nullptr;
  // Data inside a file that refers to another address cannot make the demuxer open a network
  // connection.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", kFormats, 0);
  AVFormatContext* format = nullptr;
  // "file:" keeps a colon in the name from being read as a protocol.
  int rc = avformat_open_input(&format, ("file:" + path).c_str(), nullptr, &options);
  // Opening leaves the options it did not use in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&options);
  // A failed avformat_open_input has already freed the context; after the next call fails it is
  // still ours and must be closed.
  if (rc < 0) {
    *error = rc;
    return nullptr;
  }
  rc = avformat_find_stream_info(format, nullptr);
  if (rc < 0) {
    avformat_close_input(&format);
    *error = rc;
    return nullptr;
  }
  return format;
}

}  // namespace

// Owns every FFmpeg object of one open file through raw pointers, so it must not be copied: two
// copies would free the same objects.
struct AudioFile::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1};
  std::int64_t startTime = 0;  // in stream time base
  // Rate and channel count of the output, fixed by open; frames that differ later are converted to
  // them.
  int rate = 0;
  int channels = 0;
  AVChannelLayout outLayout{};

  // The converter's input, rebuilt when a frame's format changes.
  int swrFormat = -1;
  int swrRate = 0;
  AVChannelLayout swrLayout{};

  std::vector<float> pending;    // decoded frames not yet read, interleaved
  std::int64_t position = 0;     // the frame index of pending's first frame
  std::int64_t dropUntil = -1;   // after a seek: frames before it are dropped
  bool positionUnknown = false;  // after a seek, until the first frame's time stamp
  // The decoder has been told that no packets follow; only a flush lets it take more.
  bool draining = false;
  // No more frames will come until a seek succeeds; what is pending can still be read.
  bool ended = false;
  // Reading stopped on an error rather than at the file's end.
  bool failed = false;

  // The free functions accept null pointers, so this also clears up after an open that gave up
  // halfway.
  ~State() {
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&swrLayout);
  }

  std::int64_t pendingFrames() const {
    return channels ? static_cast<std::int64_t>(pending.size()) / channels : 0;
  }

  bool prepareConverter(const AVFrame& f) {
    if (swr && f.format == swrFormat && f.sample_rate == swrRate &&
        av_channel_layout_compare(&f.ch_layout, &swrLayout) == 0) {
      return true;
    }
    swr_free(&swr);
    av_channel_layout_uninit(&swrLayout);
    if (av_channel_layout_copy(&swrLayout, &f.ch_layout) < 0) return false;
    swrFormat = f.format;
    swrRate = f.sample_rate;
    if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, rate, &swrLayout,
                            static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      // Leaves swr null, which makes the next frame try again although its format is already
      // recorded above.
      swr_free(&swr);
      return false;
    }
    return true;
  }

  void consume(const AVFrame& f) {
    if (f.nb_samples <= 0 || f.sample_rate <= 0 || f.ch_layout.nb_channels <= 0) return;
    // A seek lands somewhere before its target, and only the first frame's time stamp tells where.
    // Without a stamp the frame is taken to start at the target, so nothing is dropped.
    if (positionUnknown) {
      positionUnknown = false;
      const std::int64_t ts = f.best_effort_timestamp;
      position = ts == AV_NOPTS_VALUE ? std::max<std::int64_t>(dropUntil, 0)
                                      : av_rescale_q(ts - startTime, timeBase, AVRational{1, rate});
    }
    if (!prepareConverter(f)) return;
    // This is an upper bound: pending grows by it, then shrinks to what the conversion really
    // gave, or to its old size on an error.
    const int room = swr_get_out_samples(swr, f.nb_samples);
    if (room <= 0) return;
    const std::size_t old = pending.size();
    pending.resize(old + static_cast<std::size_t>(room) * channels);
    // Taken after the resize, which may move the vector's memory.
    auto* out = reinterpret_cast<std::uint8_t*>(pending.data() + old);
    const int got = swr_convert(swr, &out, room, const_cast<const std::uint8_t**>(f.extended_data),
                                f.nb_samples);
    pending.resize(old + static_cast<std::size_t>(std::max(got, 0)) * channels);
    if (dropUntil >= 0) {
      // With a target of 441000 and decoding resumed at 418950, 22050 frames must go. Converted
      // frames of 1024 are dropped whole 21 times; the 22nd loses 546 and keeps 478, and position
      // then equals the target. If decoding resumed past the target, nothing is dropped.
      const std::int64_t drop = std::clamp<std::int64_t>(dropUntil - position, 0, pendingFrames());
      pending.erase(pending.begin(), pending.begin() + drop * channels);
      position += drop;
      if (position >= dropUntil) dropUntil = -1;
    }
  }

  // Decodes until one more frame is converted or the stream ends; false at the end.
  bool decodeMore() {
    for (;;) {
      const int rc = avcodec_receive_frame(codec, frame);
      if (rc == 0) {
        // The frame may add nothing to pending, being unusable or before a seek's target, so true
        // does not promise new samples and callers must loop.
        consume(*frame);
        av_frame_unref(frame);
        return true;
      }
      // While draining, any result but a frame ends the stream, so a decoder error cannot loop
      // forever.
      if (rc == AVERROR_EOF || draining) {
        ended = true;
        return false;
      }
      // EAGAIN, or a frame the decoder could not make: feed the next packet.
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        if (read != AVERROR_EOF) failed = true;
        // The empty packet makes the decoder hand out the frames it still holds, after a read
        // error as well as at the end.
        avcodec_send_packet(codec, nullptr);
        draining = true;
        continue;
      }
      if (packet->stream_index == stream) {
        // A packet the decoder rejects is skipped.
        avcodec_send_packet(codec, packet);
      }
      // Each packet read holds a reference, which must be released for other streams' packets too.
      av_packet_unref(packet);
    }
  }
};

AudioFile::AudioFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because unique_ptr can destroy State only where the type is complete.
AudioFile::~AudioFile() = default;

std::unique_ptr<AudioFile> AudioFile::open(const std::string& path, std::string* failure) {
  // Every early return also destroys the half-filled State, which releases what was opened so far.
  auto fail = [&](int code) -> std::unique_ptr<AudioFile> {
    if (failure) *failure = describe(code);
    return nullptr;
  };
  auto s = std::make_unique<State>();
  int error = 0;
  s->format = openInput(path, &error);
  if (!s->format) return fail(error);
  const AVCodec* decoder = nullptr;
  s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (s->stream < 0) return fail(s->stream);
  if (!decoder) return fail(AVERROR_DECODER_NOT_FOUND);
  const AVStream* st = s->format->streams[s->stream];
  s->codec = avcodec_alloc_context3(decoder);
  if (!s->codec) return fail(AVERROR(ENOMEM));
  int rc = avcodec_parameters_to_context(s->codec, st->codecpar);
  if (rc < 0) return fail(rc);
  s->codec->thread_count = 1;
  s->codec->pkt_timebase = st->time_base;
  rc = avcodec_open2(s->codec, decoder, nullptr);
  if (rc < 0) return fail(rc);
  s->rate = s->codec->sample_rate;
  s->channels = s->codec->ch_layout.nb_channels;
  // Later code divides by the channel count and builds time bases from the rate, so neither may be
  // zero.
  if (s->rate <= 0 || s->channels <= 0) return fail(AVERROR_INVALIDDATA);
  av_channel_layout_default(&s->outLayout, s->channels);
  s->timeBase = st->time_base;
  // Time stamps need not begin at zero; subtracting this start makes frame 0 the first of the
  // stream.
  s->startTime = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  if (!s->packet || !s->frame) return fail(AVERROR(ENOMEM));
  return std::unique_ptr<AudioFile>(new AudioFile(std::move(s)));
}

int AudioFile::sampleRate() const {
  return state_->rate;
}

int AudioFile::fileSampleRate() const {
  // The rate stated by the stream's parameters, which can differ from the decoder's. Positions and
  // lengths count in sampleRate.
  return state_->format->streams[state_->stream]->codecpar->sample_rate;
}

int AudioFile::channels() const {
  return state_->channels;
}

// Comes from the stream's duration, else the container's, so it can differ from the number of
// frames read; 0 means unknown. A container duration of 2500000 microseconds at 44100 Hz gives
// 110250.
std::int64_t AudioFile::length() const {
  const AVStream* st = state_->format->streams[state_->stream];
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
    return av_rescale_q(st->duration, st->time_base, AVRational{1, state_->rate});
  }
  if (state_->format->duration != AV_NOPTS_VALUE && state_->format->duration > 0) {
    return av_rescale(state_->format->duration, state_->rate, AV_TIME_BASE);
  }
  return 0;
}

std::int64_t AudioFile::framePosition() const {
  // Until a read has reached the target of a seek, position is not yet valid, so the target is
  // reported.
  return state_->dropUntil >= 0 ? state_->dropUntil : state_->position;
}

void AudioFile::setFramePosition(std::int64_t frame) {
  State& s = *state_;
  frame = std::max<std::int64_t>(frame, 0);
  // Already there: the pending frames stay usable.
  if (frame == framePosition()) return;
  // Half a second early, so that decoders that need the frames before (the
  // MP3 bit reservoir, AAC overlap) have them; the surplus is dropped.
  const std::int64_t early = std::max<std::int64_t>(frame - s.rate / 2, 0);
  // For frame 441000 at 44100 Hz, early is 418950 or 9.5 s, which is 9500 in a time base of
  // 1/1000, plus the stream's start.
  const std::int64_t target = s.startTime + av_rescale_q(early, AVRational{1, s.rate}, s.timeBase);
  // If this place cannot be reached, the stream's start serves: everything up to the target is
  // then decoded and dropped, slower but with the same result.
  if (av_seek_frame(s.format, s.stream, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(s.format, s.stream, s.startTime, AVSEEK_FLAG_BACKWARD) < 0) {
    s.pending.clear();
    s.failed = s.ended = true;
    return;
  }
  // Removes frames from the old place and ends draining, so that the decoder accepts packets
  // again.
  avcodec_flush_buffers(s.codec);
  s.pending.clear();
  s.draining = s.ended = s.failed = false;
  s.positionUnknown = true;
  s.dropUntil = frame;
}

bool AudioFile::read(PcmBuffer& buffer, std::int64_t capacity) {
  State& s = *state_;
  capacity = std::max<std::int64_t>(capacity, 0);
  while (!s.ended && (s.pendingFrames() < capacity || s.dropUntil >= 0)) s.decodeMore();
  // Fewer frames than asked for come only once the stream has ended.
  const std::int64_t n = std::min(capacity, s.pendingFrames());
  buffer.sampleRate = s.rate;
  buffer.channels = s.channels;
  buffer.frameLength = n;
  buffer.samples.assign(s.pending.begin(), s.pending.begin() + n * s.channels);
  s.pending.erase(s.pending.begin(), s.pending.begin() + n * s.channels);
  s.position += n;
  // The plain end of the file also gives true, with a frameLength of 0, so a reading loop must
  // stop on that. False means an error with nothing left to hand over.
  return n > 0 || !s.failed;
}

// Reads only the container and opens no decoder. The context belongs to this call and is closed
// before the value is checked.
std::optional<double> AudioFile::estimatedSeconds(const std::string& path) {
  int error = 0;
  AVFormatContext* format = openInput(path, &error);
  if (!format) return std::nullopt;
  std::optional<double> seconds;
  if (format->duration != AV_NOPTS_VALUE) {
    seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  } else {
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVStream* st = index >= 0 ? format->streams[index] : nullptr;
    if (st && st->duration != AV_NOPTS_VALUE) seconds = st->duration * av_q2d(st->time_base);
  }
  avformat_close_input(&format);
  if (seconds && (!std::isfinite(*seconds) || *seconds < 0)) seconds.reset();
  return seconds;
}

}  // namespace orv
