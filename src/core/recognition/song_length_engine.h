#pragma once

#include <string>

#include "recognition/fingerprint_engine.h"

namespace orv {

// Fills the fingerprint slot with the song's playing time: the container's
// header length when there is one, else the length of the whole sound
// decoded, after a short trial decode has shown that the file holds sound.
// A song that fails is turned away with OrvellionError::unreadableAudio,
// whose message says whether the file is unreadable, too short or damaged.
struct SongLengthEngine final : FingerprintEngine {
  // Sound the trial decode must reach: 120,124 frames at 44,100 Hz.
  static constexpr double trialSeconds = 2.7239002267573698;

  Fingerprint fingerprint(const std::string& path) const override;
};

}  // namespace orv
