/*
 * Nothing is recognised here: the generator adds up frames and turns them into seconds, and the
 * session answers on the calling thread before match returns.
 */
#include "recognition/recognition_stand_in.h"

#include <mutex>
#include <stdexcept>

#include "support/log.h"

namespace orv {

void LocalSignatureGenerator::append(const PcmBuffer& buffer) {
  // The check comes before the members change, so a rejected buffer leaves the count as it was.
  if (buffer.sampleRate <= 0 || buffer.channels <= 0 ||
      (frames_ > 0 && (buffer.sampleRate != sampleRate_ || buffer.channels != channels_))) {
    throw std::invalid_argument("the buffer's format does not match the signature's");
  }
  sampleRate_ = buffer.sampleRate;
  channels_ = buffer.channels;
  frames_ += buffer.frameLength;
}

AudioSignature LocalSignatureGenerator::signature() {
  AudioSignature signature;
  // With no buffer accepted the duration stays 0; 529200 frames at 44100 Hz give 12 s.
  if (sampleRate_ > 0) signature.duration = static_cast<double>(frames_) / sampleRate_;
  return signature;
}

void UnavailableRecognitionSession::match(const AudioSignature& signature,
                                          std::weak_ptr<RecognitionSessionDelegate> delegate) {
  static std::once_flag told;
  std::call_once(told, [] {
    Log::info("shazam", "music recognition is unavailable on this system: no song is heard");
  });
  if (const auto receiver = delegate.lock()) receiver->didNotFindMatch(signature, std::nullopt);
}

}  // namespace orv
