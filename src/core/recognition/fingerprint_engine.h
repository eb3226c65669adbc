#pragma once

#include <string>
#include <vector>

#include "musicbrainz/candidate.h"
#include "recognition/fingerprint.h"

namespace orv {

// The identification service's measuring slot, meant for a sound
// fingerprinter. Throws OrvellionError.
class FingerprintEngine {
 public:
  virtual ~FingerprintEngine() = default;
  virtual Fingerprint fingerprint(const std::string& path) const = 0;
};

// The identification service's fingerprint look-up slot: candidates for a
// fingerprint and its duration. Nothing in the system asks it.
class AcoustIDLooking {
 public:
  virtual ~AcoustIDLooking() = default;
  virtual std::vector<Candidate> lookup(const Fingerprint& fingerprint) = 0;
};

// The look-up that fills the slot: it knows no fingerprints.
struct NoFingerprintLookup final : AcoustIDLooking {
  std::vector<Candidate> lookup(const Fingerprint&) override { return {}; }
};

}  // namespace orv
