#include "recognition/song_length_engine.h"

#include <cmath>
#include <limits>
#include <optional>

#include "recognition/song_length_reader.h"
#include "recognition/unreadable_audio.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"

namespace orv {

namespace {

[[noreturn]] void turnAway(const std::string& path, std::optional<double> probe) {
  // The estimate only words the message; it is never taken as the length.
  throw OrvellionError::unreadableAudio(
      UnreadableAudio::message(probe, SongLengthReader::audioSeconds(path)));
}

}  // namespace

Fingerprint SongLengthEngine::fingerprint(const std::string& path) const {
  const auto probe = SongLengthReader::soundSeconds(path, trialSeconds);
  if (!probe || *probe < trialSeconds) turnAway(path, probe);

  // A header length of 0.00 or one that cannot be read is no length: the
  // sound is measured instead, as for files without a header length.
  if (const auto header = SongLengthReader::seconds(path); header && *header > 0) {
    return Fingerprint{*header, ""};
  }

  const auto full = SongLengthReader::soundSeconds(path, std::numeric_limits<double>::infinity());
  if (!full) turnAway(path, probe);
  const double wholeMilliseconds = std::trunc(*full * 1000);
  const auto duration = numbers::parseDouble(numbers::formatFixed(wholeMilliseconds / 1000, 2));
  if (!duration || !(*duration > 0)) turnAway(path, probe);
  return Fingerprint{*duration, ""};
}

}  // namespace orv
