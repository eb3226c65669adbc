#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The acoustic fingerprint of a song's opening, made by Chromaprint from the
// sound the FFmpeg decoder gives: the form AcoustID looks up.
namespace orv {

struct SongFingerprint {
  // Seconds of sound a fingerprint covers at most, from the start of the song.
  static constexpr double listenSeconds = 120;

  std::string compressed;          // Chromaprint's compressed, base64 text
  std::vector<std::uint32_t> raw;  // one 32-bit sub-fingerprint per frame
  double heardSeconds = 0;         // sound decoded and fingerprinted
  bool reachedEnd = false;         // the song ended within listenSeconds

  // The fingerprint of the first listenSeconds of the song file. Throws
  // OrvellionError::fingerprintFailed when the sound cannot be opened or
  // decoded, or Chromaprint makes no fingerprint of it (too short).
  static SongFingerprint of(const std::string& path);

  // How alike two raw fingerprints are, from 0 to 1: the share of equal bits
  // over their overlap at the best offset of up to `maxOffset` frames (about
  // 0.124 s each) either way, as fingerprint matching compares them. 0 when
  // they do not overlap by at least a quarter of the shorter one.
  static double similarity(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                           int maxOffset = 80);
};

}  // namespace orv
