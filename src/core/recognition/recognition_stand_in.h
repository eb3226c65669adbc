#pragma once

#include "recognition/recognition_service.h"

// The recognition service on Linux, where no music-recognition service
// exists: signatures are made from the real sound of each window (they carry
// its length), and the session never matches.
namespace orv {

// Makes signatures that record how much sound they cover. Rejects a buffer
// whose sample rate or channel count differs from the window's first.
class LocalSignatureGenerator final : public SignatureGenerator {
 public:
  void append(const PcmBuffer& buffer) override;
  AudioSignature signature() override;

 private:
  int sampleRate_ = 0;
  int channels_ = 0;
  std::int64_t frames_ = 0;
};

// Answers every signature with "no match" at once; the first time it is
// asked in a process it logs that recognition is unavailable.
class UnavailableRecognitionSession final : public RecognitionSession {
 public:
  void match(const AudioSignature& signature,
             std::weak_ptr<RecognitionSessionDelegate> delegate) override;
};

}  // namespace orv
