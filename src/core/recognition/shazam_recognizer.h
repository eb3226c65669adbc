#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recognition/hearing.h"
#include "recognition/recognition_service.h"
#include "recognition/shazam_hint.h"
#include "support/clock.h"

namespace orv {

// The recogniser held by the identification service. Both operations may
// throw when the song's sound cannot be opened or a signature not made.
class ShazamRecognizing {
 public:
  virtual ~ShazamRecognizing() = default;
  // The hint of the first matching window, if any.
  virtual std::optional<ShazamHint> recognize(const std::string& path) const = 0;
  // The hints of up to two matching windows, in window order.
  virtual std::vector<ShazamHint> hints(const std::string& path) const = 0;
  // The hints with how the listening went. A recogniser that cannot tell
  // answers its hints as heard; one that can (the AcoustID recogniser) says
  // when a refused key or a silent service kept it from hearing. May throw
  // as `hints` does.
  virtual Listening listen(const std::string& path) const { return {hints(path)}; }
};

// Listens to up to four windows of 11 seconds of a song (ShazamWindowPlan),
// makes one signature per window and asks the service about them one after
// another, answering one hint per matching window. The whole request races a
// 20-second timer on the given clock: when the timer wins, the answer is no
// hints. Cancelling the calling task (its TaskContext stop token) ends a
// pending match with no match, stops before the next window and ends the
// timer; the request then answers what the first of the two to end had.
// Making the signatures is not cut short by the timer or by cancellation.
class ShazamRecognizer final : public ShazamRecognizing {
 public:
  using GeneratorFactory = std::function<std::unique_ptr<SignatureGenerator>()>;
  using SessionFactory = std::function<std::shared_ptr<RecognitionSession>()>;

  static constexpr double timeoutSeconds = 20;
  static constexpr std::int64_t signatureBufferFrames = 16384;
  static constexpr double shortestSignatureSeconds = 3.0;

  // The Linux recogniser: local signatures, a session that never matches,
  // the system's continuous clock.
  ShazamRecognizer();
  // A new generator is made per window and a new session per signature.
  ShazamRecognizer(GeneratorFactory makeGenerator, SessionFactory makeSession, Clock& clock);

  std::optional<ShazamHint> recognize(const std::string& path) const override;
  std::vector<ShazamHint> hints(const std::string& path) const override;

  // At most `maxMatches` hints, in window order.
  std::vector<ShazamHint> hintsWithTimeout(const std::string& path, int maxMatches) const;

 private:
  class MatchDelegate;

  std::vector<AudioSignature> makeWindowSignatures(const std::string& path) const;
  std::optional<RecognitionMatch> firstMatch(const AudioSignature& signature) const;
  std::vector<ShazamHint> windowTask(const std::string& path, int maxMatches) const;

  GeneratorFactory makeGenerator_;
  SessionFactory makeSession_;
  Clock* clock_;
};

}  // namespace orv
