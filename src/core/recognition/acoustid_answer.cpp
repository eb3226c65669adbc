/*
 * Turns the JSON body of a look-up into plain structs. decode() parses the root and descends
 * through results, recordings and artists, handing each level's reader to JsonReader along with
 * the path at which a failure is reported. Absent lists become empty ones. Nothing is judged here:
 * status and error are passed on as read, for the client to weigh.
 */
#include "recognition/acoustid_answer.h"

#include <nlohmann/json.hpp>

#include "musicbrainz/json_reader.h"
#include "support/text.h"

namespace orv {

namespace {

using JsonReader::Json;
using JsonReader::Path;

// A missing member and a wrong one are kept apart: the first gives nullopt, the second fails under
// the member's own path. A JSON integer counts as a number, so 215 reads as 215.0.
std::optional<double> number(const Json& object, std::string_view key, const Path& at) {
  const Json* value = JsonReader::member(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_number()) JsonReader::fail(at.member(key), "a number", *value);
  return value->get<double>();
}

AcoustIDArtist readArtist(const Json& object, const Path& at) {
  return AcoustIDArtist{JsonReader::text(object, "id", at), JsonReader::text(object, "name", at),
                        JsonReader::text(object, "joinphrase", at)};
}

AcoustIDRecording readRecording(const Json& object, const Path& at) {
  AcoustIDRecording recording;
  recording.id = JsonReader::text(object, "id", at);
  recording.title = JsonReader::text(object, "title", at);
  recording.duration = number(object, "duration", at);
  recording.artists = JsonReader::objectList(object, "artists", at, readArtist)
                          .value_or(std::vector<AcoustIDArtist>{});
  return recording;
}

AcoustIDResult readResult(const Json& object, const Path& at) {
  AcoustIDResult result;
  result.id = JsonReader::text(object, "id", at);
  // A result without a score stays in the list, but its 0 lies below AcoustIDHints::leadScore, so
  // it never becomes a hint.
  result.score = number(object, "score", at).value_or(0);
  result.recordings = JsonReader::objectList(object, "recordings", at, readRecording)
                          .value_or(std::vector<AcoustIDRecording>{});
  return result;
}

AcoustIDServiceError readError(const Json& object, const Path& at) {
  return AcoustIDServiceError{JsonReader::integer(object, "code", at),
                              JsonReader::text(object, "message", at)};
}

}  // namespace

std::optional<std::string> AcoustIDRecording::artistCredit() const {
  std::string credit;
  // A join phrase belongs after its name, so it is held until another non-blank name turns up; the
  // last one is dropped. "A" with " feat. ", then a blank name, then "B" gives "A feat. B": the
  // blank artist's own phrase is skipped with it.
  std::optional<std::string> pendingJoin;
  for (const AcoustIDArtist& artist : artists) {
    const auto name = text::trimmedNonEmpty(artist.name);
    if (!name) continue;
    if (!credit.empty()) credit += pendingJoin.value_or(" & ");
    credit += *name;
    // An empty phrase counts as missing; otherwise two names would run together as "AB" instead of
    // "A & B".
    pendingJoin = artist.joinphrase && !artist.joinphrase->empty() ? artist.joinphrase
                                                                   : std::optional<std::string>();
  }
  if (credit.empty()) return std::nullopt;
  return credit;
}

AcoustIDRecording AcoustIDRecording::read(const nlohmann::json& object) {
  JsonReader::requireObject(object, JsonReader::kRoot);
  return readRecording(object, JsonReader::kRoot);
}

AcoustIDAnswer AcoustIDAnswer::decode(std::string_view body) {
  const Json root = JsonReader::parseObject(body);
  const Path& at = JsonReader::kRoot;
  AcoustIDAnswer answer;
  answer.status = JsonReader::text(root, "status", at);
  answer.results = JsonReader::objectList(root, "results", at, readResult)
                       .value_or(std::vector<AcoustIDResult>{});
  answer.error = JsonReader::object(root, "error", at, readError);
  return answer;
}

}  // namespace orv
