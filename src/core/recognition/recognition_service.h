#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recognition/pcm_buffer.h"

// The music-recognition service as the recogniser sees it: a generator that
// turns the sound of one window into a signature, and a session that answers
// one signature with a match or none. The platform that first hosted the
// application offered both; here they are interfaces, with the stand-ins of
// recognition_stand_in.h behind them on Linux and scripted ones in tests.
namespace orv {

// The signature of one window of sound.
struct AudioSignature {
  double duration = 0;             // seconds of sound it covers
  std::vector<std::uint8_t> data;  // meaningful only to the session that matches it
};

// Fed the buffers of one window in order, then asked for their signature.
class SignatureGenerator {
 public:
  virtual ~SignatureGenerator() = default;
  // Throws (a std::exception) when it rejects the buffer.
  virtual void append(const PcmBuffer& buffer) = 0;
  virtual AudioSignature signature() = 0;
};

// One song the service recognised.
struct MatchedMediaItem {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> isrc;
  std::optional<std::string> appleMusicURL;
};

struct RecognitionMatch {
  std::vector<MatchedMediaItem> mediaItems;  // best first
};

// A failure the service reports with a "no match".
struct RecognitionError {
  std::string domain;
  std::int64_t code = 0;
  std::string description;
};

// Receives a session's answer.
class RecognitionSessionDelegate {
 public:
  virtual ~RecognitionSessionDelegate() = default;
  virtual void didFind(const RecognitionMatch& match) = 0;
  virtual void didNotFindMatch(const AudioSignature& signature,
                               const std::optional<RecognitionError>& error) = 0;
};

// A matching session. Asked about one signature, it answers exactly once
// through one of the delegate's callbacks, on any thread, possibly before
// `match` returns. It holds the delegate weakly: one that is gone by then is
// not called. A session is dropped after its one answer (or when the wait for
// it is given up).
class RecognitionSession {
 public:
  virtual ~RecognitionSession() = default;
  virtual void match(const AudioSignature& signature,
                     std::weak_ptr<RecognitionSessionDelegate> delegate) = 0;
};

}  // namespace orv
