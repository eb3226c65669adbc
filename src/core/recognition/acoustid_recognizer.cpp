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
  std::vector<ShazamHint> hints;

  void finish(std::vector<ShazamHint> answer) {
    std::lock_guard guard(mutex);
    if (!done) {
      done = true;
      hints = std::move(answer);
    }
    ended.notify_all();
  }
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
  return [settings] { return AcoustIDConfig::apiKey(settings.get()); };
}

std::optional<ShazamHint> AcoustIDRecognizer::recognize(const std::string& path) const {
  auto found = hints(path);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::vector<ShazamHint> AcoustIDRecognizer::hints(const std::string& path) const {
  const std::optional<std::string> key = parts_.key ? parts_.key() : std::nullopt;
  if (!key || !parts_.client) {
    static std::once_flag told;
    std::call_once(told,
                   [] { Log::info(kAcoustIDCategory, OrvellionError::apiKeyMissing().message()); });
    return parts_.standIn ? parts_.standIn->hints(path) : std::vector<ShazamHint>{};
  }

  // The look-up sees the caller's cancellation and the timer's.
  std::stop_source group;
  const TaskContextPtr child =
      TaskContext::withStopToken(TaskContext::current(), group.get_token());
  FirstToEnd first;
  {
    std::jthread work([&] {
      const TaskScope scope(child);
      first.finish(listen(path, *key));
    });
    std::jthread timer([&] {
      const TaskScope scope(child);
      parts_.clock->sleepFor(timeoutSeconds, child->stopToken());
      first.finish({});
    });
    first.wait();
    group.request_stop();
  }
  return std::move(first.hints);
}

std::vector<ShazamHint> AcoustIDRecognizer::listen(const std::string& path,
                                                   const std::string& key) const {
  const std::string name = fileNameOf(path);
  try {
    const SongFingerprint print = parts_.fingerprinter(path);
    const std::optional<double> seconds = parts_.measure(path, print);
    if (!seconds || !(*seconds >= 1)) {
      throw OrvellionError::fingerprintFailed("the song's length is not known");
    }
    if (TaskContext::isCancelled()) return {};
    const auto duration = static_cast<std::int64_t>(std::llround(*seconds));
    const AcoustIDAnswer answer = parts_.client->lookup(print.compressed, duration, key);
    const auto heard = AcoustIDHints::heard(answer, *seconds);
    for (const auto& h : heard) {
      Log::info(kAcoustIDCategory,
                "HEARD " + name + ": recording=" + h.recordingID.value_or("nil") + " score=" +
                    numbers::formatFixed(h.score, 3) + " title=" + h.hint.title.value_or("nil") +
                    " artist=" + h.hint.artist.value_or("nil"));
    }
    std::vector<ShazamHint> found = AcoustIDHints::hints(heard, *seconds);
    if (found.empty()) Log::info(kAcoustIDCategory, "NO MATCH " + name);
    return found;
  } catch (const OrvellionError& error) {
    Log::error(kAcoustIDCategory, name + ": " + error.message());
  } catch (const std::exception& error) {
    Log::error(kAcoustIDCategory,
               name + ": " + OrvellionError::fingerprintFailed(error.what()).message());
  }
  return {};
}

std::optional<double> AcoustIDRecognizer::songSeconds(const std::string& path,
                                                      const SongFingerprint& print) {
  if (auto header = SongLengthReader::seconds(path); header && *header > 0) return header;
  if (print.reachedEnd && print.heardSeconds > 0) return print.heardSeconds;
  if (auto estimate = AudioFile::estimatedSeconds(path); estimate && *estimate > 0) return estimate;
  return std::nullopt;
}

}  // namespace orv
