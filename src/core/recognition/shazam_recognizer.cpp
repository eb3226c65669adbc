/*
 * Turns an audio file into hints: windows of its sound become signatures, which are put to the
 * recognition session one after the other until enough have matched. This work runs on one thread
 * while a second runs a timer, and the first to finish settles the result through FirstToEnd. Both
 * threads run under a task context that carries the stop token, and a stop callback brings a
 * cancellation to a match that is still waiting.
 */
#include "recognition/shazam_recognizer.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

#include "recognition/audio_file.h"
#include "recognition/recognition_stand_in.h"
#include "recognition/shazam_match_delegate.h"
#include "recognition/shazam_window_plan.h"
#include "support/log.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"
#include "support/text.h"

namespace orv {

namespace {

constexpr const char* kCategory = "shazam";

std::string lastComponent(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::string orNil(const std::optional<std::string>& value) {
  return value ? *value : "nil";
}

// The first of two racing tasks to end, with its answer.
struct FirstToEnd {
  // Guards the fields that finish writes. hintsWithTimeout reads them without it, but only after
  // both threads have been joined.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  // None when the timer ended first or the window task threw; failure tells the two apart.
  std::optional<std::vector<ShazamHint>> hints;
  std::exception_ptr failure;

  void finish(std::optional<std::vector<ShazamHint>> answer, std::exception_ptr error) {
    std::lock_guard guard(mutex);
    // The later task's answer is dropped, so hints or an error that arrive after the timeout
    // change nothing.
    if (!done) {
      done = true;
      hints = std::move(answer);
      failure = error;
    }
    ended.notify_all();
  }

  void wait() {
    std::unique_lock guard(mutex);
    // The predicate covers a finish that came before the wait began, as well as spurious wake-ups.
    ended.wait(guard, [this] { return done; });
  }
};

}  // namespace

ShazamRecognizer::ShazamRecognizer()
    : ShazamRecognizer([] { return std::make_unique<LocalSignatureGenerator>(); },
                       [] { return std::make_shared<UnavailableRecognitionSession>(); },
                       Clock::system()) {}

ShazamRecognizer::ShazamRecognizer(GeneratorFactory makeGenerator, SessionFactory makeSession,
                                   Clock& clock)
    : makeGenerator_(std::move(makeGenerator)),
      makeSession_(std::move(makeSession)),
      clock_(&clock) {}

std::optional<ShazamHint> ShazamRecognizer::recognize(const std::string& path) const {
  Log::info(kCategory, "recognize START " + lastComponent(path));
  // One match is enough here, so windows after the first match are not asked about.
  auto found = hintsWithTimeout(path, 1);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::vector<ShazamHint> ShazamRecognizer::hints(const std::string& path) const {
  // Two hints are the fewest that get past the "one-section" check of firstFailure.
  return hintsWithTimeout(path, 2);
}

std::vector<ShazamHint> ShazamRecognizer::hintsWithTimeout(const std::string& path,
                                                           int maxMatches) const {
  // The two children see the caller's cancellation and the group's own.
  std::stop_source group;
  const TaskContextPtr children =
      TaskContext::withStopToken(TaskContext::current(), group.get_token());
  // Declared outside the block so that it outlives both threads, which hold references to it.
  FirstToEnd first;
  {
    std::jthread windows([&] {
      const TaskScope scope(children);
      try {
        first.finish(windowTask(path, maxMatches), nullptr);
      } catch (...) {
        // An exception that left the thread's function would end the process, so it is carried to
        // the waiting caller and rethrown there.
        first.finish(std::nullopt, std::current_exception());
      }
    });
    std::jthread timer([&] {
      const TaskScope scope(children);
      // Ended early or not, the timer answers nothing.
      clock_->sleepFor(timeoutSeconds, children->stopToken());
      first.finish(std::nullopt, nullptr);
    });
    first.wait();
    // Ends the loser early: the timer's sleep and a waiting match both follow this token. The
    // jthread destructors join at the closing brace, which would otherwise last until the slower
    // child ended by itself.
    group.request_stop();
  }  // both children have ended here
  if (first.failure) std::rethrow_exception(first.failure);
  // A timeout gives an empty list, the same as no match; hints found before it are not handed
  // over.
  return first.hints.value_or(std::vector<ShazamHint>{});
}

std::vector<ShazamHint> ShazamRecognizer::windowTask(const std::string& path,
                                                     int maxMatches) const {
  // The signatures of the whole file are made before the first one is matched.
  const std::vector<AudioSignature> signatures = makeWindowSignatures(path);
  const std::string name = lastComponent(path);
  std::vector<ShazamHint> found;
  for (const AudioSignature& signature : signatures) {
    if (TaskContext::isCancelled()) return found;
    const auto match = firstMatch(signature);
    // A match without media items counts as none, and the next window is tried.
    if (!match || match->mediaItems.empty()) continue;
    const MatchedMediaItem& item = match->mediaItems.front();
    Log::info(kCategory, "MATCH " + name + ": title=" + orNil(item.title) +
                             " artist=" + orNil(item.artist) + " isrc=" + orNil(item.isrc));
    found.push_back(ShazamHint{item.title, item.artist, item.isrc, item.appleMusicURL});
    // With maxMatches 2 and matches in the first and third windows, a fourth is not asked about.
    if (static_cast<int>(found.size()) >= maxMatches) return found;
  }
  if (found.empty()) Log::info(kCategory, "NO MATCH " + name + ": all windows exhausted");
  return found;
}

std::optional<RecognitionMatch> ShazamRecognizer::firstMatch(
    const AudioSignature& signature) const {
  const auto delegate = std::make_shared<MatchDelegate>();
  // The future is moved out of the delegate, so it can be taken only once. A result set before get
  // is called waits in it.
  auto answer = delegate->answer();
  // Runs at once, before the session exists, when the task is cancelled
  // already; the delegate keeps that and never asks the session.
  const std::stop_callback onCancel(TaskContext::currentStopToken(),
                                    [delegate] { delegate->resume(std::nullopt); });
  delegate->ask(makeSession_(), signature);
  // Blocks until the session's answer or a cancellation resumes the delegate, which this function
  // keeps alive meanwhile.
  return answer.get();
}

std::vector<AudioSignature> ShazamRecognizer::makeWindowSignatures(const std::string& path) const {
  const std::string name = lastComponent(path);
  std::string failure;
  const auto file = AudioFile::open(path, &failure);
  if (!file) {
    Log::error(kCategory, "AVAudioFile open FAILED " + name + ": " + failure);
    throw OrvellionError::ioFailure(failure);
  }
  const double rate = file->sampleRate();
  const std::int64_t length = file->length();
  // An empty file is no error, unlike one that cannot be opened. The negated test also catches a
  // rate that is NaN.
  if (!(rate > 0) || length <= 0) return {};

  const double total = static_cast<double>(length) / rate;
  const auto windowFrames = static_cast<std::int64_t>(ShazamWindowPlan::windowSeconds * rate);
  std::vector<AudioSignature> kept;
  std::vector<std::string> durations;
  PcmBuffer buffer;
  for (const double offset : ShazamWindowPlan::offsets(total)) {
    const auto generator = makeGenerator_();
    // Offsets are in seconds and positions in frames: 10 s at 44100 Hz is frame 441000.
    file->setFramePosition(static_cast<std::int64_t>(offset * rate));
    // Counts down by the frames really read, so a short read is made up by further reads until the
    // window is full or the sound ends.
    for (std::int64_t remaining = windowFrames; remaining > 0; remaining -= buffer.frameLength) {
      // A read error ends the window with what it has.
      if (!file->read(buffer, std::min(remaining, signatureBufferFrames)) ||
          buffer.frameLength == 0) {
        break;
      }
      // A buffer the generator rejects ends the work on the whole file, not just this window, as
      // the exception is not caught here.
      generator->append(buffer);
    }
    AudioSignature signature = generator->signature();
    // A window cut short by the end of the file or a read error is kept only if it still reaches
    // the minimum.
    if (signature.duration >= shortestSignatureSeconds) {
      durations.push_back(numbers::formatFixed(signature.duration, 1));
      kept.push_back(std::move(signature));
    }
  }
  Log::info(kCategory, "windows " + name + ": total=" + numbers::formatFixed(total, 6) + "s -> " +
                           numbers::format(static_cast<std::int64_t>(kept.size())) +
                           " sig(s) dur=[" + text::join(durations, ",") + "]");
  return kept;
}

}  // namespace orv
