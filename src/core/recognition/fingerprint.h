#pragma once

#include <string>

namespace orv {

// A song's playing time in seconds (rounded to two decimals) and its
// fingerprint text, which stays empty: no sound fingerprint is computed.
struct Fingerprint {
  double duration = 0;
  std::string fingerprint;

  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

}  // namespace orv
