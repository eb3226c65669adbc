#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The AcoustID look-up answer, as far as the recogniser reads it. Read
// strictly: a member of the wrong JSON type fails the whole answer
// (MusicBrainzResponse::DecodeError); a missing member or `null` is absent.
// Members the recogniser does not read (release groups, sources) are not
// looked at.
namespace orv {

struct AcoustIDArtist {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> joinphrase;  // what follows the name in a credit
};

struct AcoustIDRecording {
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::optional<double> duration;  // seconds
  std::vector<AcoustIDArtist> artists;

  // The names joined by their join phrases into one credit ("A & B"); a
  // missing join phrase between two names reads " & ". Absent when no artist
  // has a non-blank name.
  std::optional<std::string> artistCredit() const;

  // One recording object (as in a result's "recordings" list).
  static AcoustIDRecording read(const nlohmann::json& object);
};

// One fingerprint the service matched: how alike (0 to 1) and the recordings
// linked to it (possibly none).
struct AcoustIDResult {
  std::optional<std::string> id;
  double score = 0;  // 0 when the service gives none
  std::vector<AcoustIDRecording> recordings;
};

struct AcoustIDServiceError {
  std::optional<std::int64_t> code;
  std::optional<std::string> message;
};

struct AcoustIDAnswer {
  std::optional<std::string> status;  // "ok" or "error"
  std::vector<AcoustIDResult> results;
  std::optional<AcoustIDServiceError> error;

  bool isOK() const { return status == "ok"; }

  // A whole answer body; throws MusicBrainzResponse::DecodeError when it is
  // not a JSON object or a member has the wrong type.
  static AcoustIDAnswer decode(std::string_view body);
};

}  // namespace orv
