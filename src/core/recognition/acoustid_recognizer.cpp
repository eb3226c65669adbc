/*
 * Takes a song from its file to hints and reports how the attempt ended. listen() does the work,
 * and hints() and recognize() narrow its result. After the checks of key and host it runs lookUp()
 * on one thread against a timer on another: the first to finish supplies the answer, and both
 * threads are joined before listen() returns.
 */
#include "recognition/acoustid_recognizer.h"

#include <cmath>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "recognition/acoustid_config.h"
#include "recognition/acoustid_hints.h"
#include "recognition/audio_file.h"
#include "recognition/song_length_reader.h"
#include "support/log.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"

namespace orv {

namespace {

constexpr const char* kAcoustIDCategory = "acoustid";

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The answer of the first of the look-up and the timer to end.
struct FirstToEnd {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  Listening listening;

  // Both threads call this. The first answer stays, and the later one is dropped.
  void finish(Listening answer) {
    std::lock_guard guard(mutex);
    if (!done) {
      done = true;
      listening = std::move(answer);
    }
    ended.notify_all();
  }
  // The predicate covers an answer that came before the wait began, as well as spurious wake-ups.
  void wait() {
    std::unique_lock guard(mutex);
    ended.wait(guard, [this] { return done; });
  }
};

}  // namespace

AcoustIDRecognizer::AcoustIDRecognizer(Parts parts) : parts_(std::move(parts)) {
  if (!parts_.clock) parts_.clock = &Clock::system();
  if (!parts_.fingerprinter) parts_.fingerprinter = &SongFingerprint::of;
  if (!parts_.measure) parts_.measure = &AcoustIDRecognizer::songSeconds;
}

AcoustIDRecognizer::KeySource AcoustIDRecognizer::keyFrom(
    std::shared_ptr<const SettingsStore> settings) {
  // The lambda shares ownership of the store and reads it at each call, so a key saved later
  // counts for the next song.
  return [settings] { return AcoustIDConfig::apiKey(settings.get()); };
}

std::optional<ShazamHint> AcoustIDRecognizer::recognize(const std::string& path) const {
  auto found = hints(path);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::vector<ShazamHint> AcoustIDRecognizer::hints(const std::string& path) const {
  return listen(path).hints;
}

Listening AcoustIDRecognizer::listen(const std::string& path) const {
  const std::optional<std::string> key = parts_.key ? parts_.key() : std::nullopt;
  if (!key || !parts_.client) {
    // The flag is static, so the missing key is logged once per process, not once per song or
    // recognizer.
    static std::once_flag told;
    std::call_once(told,
                   [] { Log::info(kAcoustIDCategory, OrvellionError::apiKeyMissing().message()); });
    std::vector<ShazamHint> heard;
    if (parts_.standIn) {
      try {
        heard = parts_.standIn->hints(path);
      } catch (const std::exception&) {
        // The stand-in hears nothing it cannot open.
      }
    }
    return {std::move(heard), Hearing::withoutKey};
  }
  // Returning here spares the work of a fingerprint that could not be looked up.
  if (parts_.hostRefused) return {{}, Hearing::hostRefused};

  // The look-up sees the caller's cancellation and the timer's.
  std::stop_source group;
  const TaskContextPtr child =
      TaskContext::withStopToken(TaskContext::current(), group.get_token());
  // Declared outside the block because both threads write to it until they are joined at the
  // block's end.
  FirstToEnd first;
  {
    std::jthread work([&] {
      const TaskScope scope(child);
      first.finish(lookUp(path, *key));
    });
    std::jthread timer([&] {
      const TaskScope scope(child);
      parts_.clock->sleepFor(timeoutSeconds, child->stopToken());
      // Only the caller's cancellation stops the timer before the look-up ends.
      const bool cancelled = TaskContext::isCancelled();
      // Once the look-up has won, the group is stopped and the timer counts as cancelled: it logs
      // no timeout, and its finish() changes nothing.
      if (!cancelled) {
        Log::info(kAcoustIDCategory,
                  fileNameOf(path) + ": AcoustID did not answer within " +
                      numbers::format(static_cast<std::int64_t>(timeoutSeconds)) + " seconds");
      }
      first.finish({{}, cancelled ? Hearing::none : Hearing::unanswered});
    });
    first.wait();
    // Stops whichever side lost. The lambdas take no stop token of their own, so the jthread
    // destructors would only join, and a quick answer would still wait out the whole timeout.
    group.request_stop();
  }
  // No lock is needed, as both threads have been joined.
  return std::move(first.listening);
}

// Failures in measuring and asking are logged and turned into a Hearing here, because an exception
// that left the thread's function would end the process.
Listening AcoustIDRecognizer::lookUp(const std::string& path, const std::string& key) const {
  const std::string name = fileNameOf(path);
  SongFingerprint print;
  std::optional<double> seconds;
  try {
    print = parts_.fingerprinter(path);
    seconds = parts_.measure(path, print);
    // The negated comparison refuses NaN too. The throw lands in the handler just below, so an
    // unknown length is logged like a failed fingerprint.
    if (!seconds || !(*seconds >= 1)) {
      throw OrvellionError::fingerprintFailed("the song's length is not known");
    }
  } catch (const OrvellionError& error) {
    Log::error(kAcoustIDCategory, name + ": " + error.message());
    return {{}, Hearing::none};
  } catch (const std::exception& error) {
    Log::error(kAcoustIDCategory,
               name + ": " + OrvellionError::fingerprintFailed(error.what()).message());
    return {{}, Hearing::none};
  }
  // Fingerprinting may outlast the timer or the caller's interest; nothing is then sent.
  if (TaskContext::isCancelled()) return {{}, Hearing::none};

  AcoustIDAnswer answer;
  try {
    // The service is asked in whole seconds, so 215.5 goes out as 216, while the hints below
    // compare against the unrounded length.
    const auto duration = static_cast<std::int64_t>(std::llround(*seconds));
    answer = parts_.client->lookup(print.compressed, duration, key);
  } catch (const OrvellionError& error) {
    // The client logs a refusal once; a song after it is refused without asking.
    if (error.kind() == OrvellionError::Kind::invalidAPIKey) return {{}, Hearing::keyRefused};
    // The client reports a cancelled wait as an ordinary look-up failure, so the context is asked
    // before anything is logged as an error.
    if (TaskContext::isCancelled()) return {{}, Hearing::none};
    Log::error(kAcoustIDCategory, name + ": " + error.message());
    return {{}, Hearing::unanswered};
  } catch (const std::exception& error) {
    Log::error(kAcoustIDCategory, name + ": AcoustID lookup failed: " + error.what());
    return {{}, Hearing::unanswered};
  }

  const auto heard = AcoustIDHints::heard(answer, *seconds);
  for (const auto& h : heard) {
    Log::info(kAcoustIDCategory, "HEARD " + name + ": recording=" + h.recordingID.value_or("nil") +
                                     " score=" + numbers::formatFixed(h.score, 3) +
                                     " title=" + h.hint.title.value_or("nil") +
                                     " artist=" + h.hint.artist.value_or("nil"));
  }
  std::vector<ShazamHint> found = AcoustIDHints::hints(heard, *seconds);
  // No match is still an answer, and is reported as answered rather than unanswered.
  if (found.empty()) Log::info(kAcoustIDCategory, "NO MATCH " + name);
  return {std::move(found), Hearing::answered};
}

// Tries the sources in turn and takes the first positive length. The fingerprint's count serves
// only if it reached the end: 120 seconds heard of a 300-second song would otherwise pass for its
// length. The estimate comes last.
std::optional<double> AcoustIDRecognizer::songSeconds(const std::string& path,
                                                      const SongFingerprint& print) {
  if (auto header = SongLengthReader::seconds(path); header && *header > 0) return header;
  if (print.reachedEnd && print.heardSeconds > 0) return print.heardSeconds;
  if (auto estimate = AudioFile::estimatedSeconds(path); estimate && *estimate > 0) return estimate;
  return std::nullopt;
}

}  // namespace orv
