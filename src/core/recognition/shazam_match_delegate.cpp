#include "recognition/shazam_match_delegate.h"

#include "support/log.h"
#include "support/numbers.h"

namespace orv {

ShazamRecognizer::MatchDelegate::MatchDelegate() {
  continuation_.emplace();
  answer_ = continuation_->get_future();
}

std::future<std::optional<RecognitionMatch>> ShazamRecognizer::MatchDelegate::answer() {
  return std::move(answer_);
}

void ShazamRecognizer::MatchDelegate::ask(std::shared_ptr<RecognitionSession> session,
                                          const AudioSignature& signature) {
  {
    std::lock_guard guard(lock_);
    if (!continuation_) return;  // cancelled already: nobody waits for an answer
    session_ = session;
  }
  // Outside the lock: the session may answer before `match` returns.
  session->match(signature, weak_from_this());
}

void ShazamRecognizer::MatchDelegate::resume(std::optional<RecognitionMatch> result) {
  std::optional<std::promise<std::optional<RecognitionMatch>>> continuation;
  std::shared_ptr<RecognitionSession> session;
  {
    std::lock_guard guard(lock_);
    if (!continuation_) return;
    continuation = std::move(continuation_);
    continuation_.reset();
    session = std::move(session_);
  }
  continuation->set_value(std::move(result));
  // The session is released here, outside the lock.
}

void ShazamRecognizer::MatchDelegate::didFind(const RecognitionMatch& match) {
  resume(match);
}

void ShazamRecognizer::MatchDelegate::didNotFindMatch(
    const AudioSignature& signature, const std::optional<RecognitionError>& error) {
  if (error) {
    Log::error("shazam", "didNotFindMatch dur=" + numbers::formatFixed(signature.duration, 6) +
                             "s " + error->domain + ":" + numbers::format(error->code) + " " +
                             error->description);
  }
  // A service error counts as no match.
  resume(std::nullopt);
}

}  // namespace orv
