#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "recognition/pcm_buffer.h"

namespace orv {

// An audio file opened for decoding through FFmpeg: its first audio stream,
// decoded to float PCM at the stream's own rate and channel count, read in
// buffers from a frame position that may be set.
//
// Only local files of the audio containers the application handles (MP3,
// MP4/M4A, FLAC, WAV, AIFF, Ogg, raw AAC) are opened: playlists and other
// containers that refer to further files or network addresses are refused.
class AudioFile {
 public:
  // The file opened for decoding; null when it cannot be, with the reason in
  // `failure` when one is given.
  static std::unique_ptr<AudioFile> open(const std::string& path, std::string* failure = nullptr);
  ~AudioFile();
  AudioFile(const AudioFile&) = delete;
  AudioFile& operator=(const AudioFile&) = delete;

  // The rate of the decoded frames (above 0) and the file's own rate.
  int sampleRate() const;
  int fileSampleRate() const;
  int channels() const;
  // The frames the container says the stream holds (0 when it does not say).
  std::int64_t length() const;

  // The frame that the next read starts with.
  std::int64_t framePosition() const;
  // Moves to `frame`: seeks before it, then decodes and drops up to it.
  void setFramePosition(std::int64_t frame);

  // Reads up to `capacity` frames into `buffer` (which is replaced); 0 frames
  // at the end of the stream. False when reading failed before any frame
  // came: the rest of the stream cannot be read. Packets the decoder rejects
  // are skipped, as players conceal a damaged frame.
  bool read(PcmBuffer& buffer, std::int64_t capacity);

  // The container's estimate of the playing time in seconds, read without
  // decoding; absent when the file cannot be opened or says nothing.
  static std::optional<double> estimatedSeconds(const std::string& path);

 private:
  struct State;
  explicit AudioFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace orv
