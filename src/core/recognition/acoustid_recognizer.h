#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recognition/acoustid_client.h"
#include "recognition/shazam_recognizer.h"
#include "recognition/song_fingerprint.h"
#include "support/clock.h"
#include "support/settings_store.h"

namespace orv {

// The recogniser on Linux: it hears a song through its Chromaprint
// fingerprint (the first two minutes) looked up at AcoustID, and turns the
// answer into hints as AcoustIDHints describes. The whole request (decoding,
// fingerprinting, the look-up) races a 20-second timer: when the timer wins,
// nothing is heard.
//
// The client key is the user's (AcoustIDConfig), read afresh for every song,
// so a key entered while the application runs counts at once. Without one
// the recogniser is the stand-in (which hears nothing) and says so once in
// the log; no fingerprint is made or sent, nor with a refused host. A
// refused key, the rate limit and every other failure are logged with the
// system's texts and count as nothing heard for that song; `listen` tells
// which (a key the service refused is not sent again, see AcoustIDClient).
// The key itself is never logged.
class AcoustIDRecognizer final : public ShazamRecognizing {
 public:
  // The key as read for one song; absent when the user has none.
  using KeySource = std::function<std::optional<std::string>()>;
  using Fingerprinter = std::function<SongFingerprint(const std::string& path)>;
  // The song's whole playing time in seconds, absent when unknown.
  using Measure =
      std::function<std::optional<double>(const std::string& path, const SongFingerprint& print)>;

  struct Parts {
    std::shared_ptr<AcoustIDClient> client;
    KeySource key;
    // The service's host is refused (plain http to another computer): with
    // a key, nothing is fingerprinted or sent, and every song is told apart
    // from one the service did not answer.
    bool hostRefused = false;
    // Asked when there is no key; none: nothing is heard.
    std::shared_ptr<const ShazamRecognizing> standIn;
    Clock* clock = nullptr;       // the timer's; none: the system clock
    Fingerprinter fingerprinter;  // none: SongFingerprint::of
    Measure measure;              // none: songSeconds
  };

  explicit AcoustIDRecognizer(Parts parts);

  // The key from the settings or the environment (AcoustIDConfig::apiKey).
  static KeySource keyFrom(std::shared_ptr<const SettingsStore> settings);

  std::optional<ShazamHint> recognize(const std::string& path) const override;
  std::vector<ShazamHint> hints(const std::string& path) const override;
  // Never throws: a song that cannot be fingerprinted is not heard (none).
  Listening listen(const std::string& path) const override;

  // The song's playing time: the container's header, else the sound decoded
  // when the fingerprint reached the song's end, else the container's
  // estimate.
  static std::optional<double> songSeconds(const std::string& path, const SongFingerprint& print);

  static constexpr double timeoutSeconds = ShazamRecognizer::timeoutSeconds;

 private:
  Listening lookUp(const std::string& path, const std::string& key) const;

  Parts parts_;
};

}  // namespace orv
