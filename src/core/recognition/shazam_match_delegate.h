#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "recognition/recognition_service.h"
#include "recognition/shazam_recognizer.h"

namespace orv {

// The receiver of one signature's answer. Protocol: the waiting match takes
// `answer()`, installs a cancellation handler that calls `resume` with no
// match, then calls `ask` once and waits for the answer. Whichever of the
// session's two callbacks and the cancellation handler comes first resumes
// the wait; later calls do nothing. A cancellation that comes before `ask`
// (even before the session exists) is kept: `ask` then never asks the session.
//
// The session holds its delegate only weakly; the waiting match holds it
// strongly until it is resumed.
class ShazamRecognizer::MatchDelegate final
    : public RecognitionSessionDelegate,
      public std::enable_shared_from_this<ShazamRecognizer::MatchDelegate> {
 public:
  MatchDelegate();

  std::future<std::optional<RecognitionMatch>> answer();
  // Stores the session (kept alive until the answer) and asks it about the
  // signature, unless the wait has already been resumed.
  void ask(std::shared_ptr<RecognitionSession> session, const AudioSignature& signature);
  // Delivers the result to the waiting match at most once.
  void resume(std::optional<RecognitionMatch> result);

  void didFind(const RecognitionMatch& match) override;
  void didNotFindMatch(const AudioSignature& signature,
                       const std::optional<RecognitionError>& error) override;

 private:
  std::mutex lock_;
  // The pending resumption of the waiting match; emptied by the first resume.
  std::optional<std::promise<std::optional<RecognitionMatch>>> continuation_;
  std::shared_ptr<RecognitionSession> session_;
  std::future<std::optional<RecognitionMatch>> answer_;
};

}  // namespace orv
