#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "musicbrainz/answer_memory.h"
#include "recognition/acoustid_answer.h"
#include "web/http_transport.h"

namespace orv {

// The AcoustID look-up of a fingerprint: a POST of the form AcoustID
// documents (client key, duration in whole seconds, the compressed
// fingerprint, meta "recordings releasegroups compress") to `/v2/lookup` at
// the configured host, through the HTTP transport: paced at three requests a
// second (the service's published limit). A look-up only reads, so a dropped
// connection, a server error and a busy answer are all asked again, with
// back-off and Retry-After, inside the retry budget; the body is capped by
// the loader. The key travels in the form only, so no log line, trace or
// error text holds it.
//
// The key's standing: a key the service has not yet accepted is tried by one
// look-up at a time (the others wait for its answer), and a key it refused is
// never sent again: later look-ups with it fail at once. So a refused key
// costs one refused request, not one per song in flight, and another key is
// tried at once.
//
// Answers are remembered per fingerprint and duration until forgetAnswers().
// Safe to call from several threads.
class AcoustIDClient final : public AnswerMemory {
 public:
  struct Settings {
    std::string baseURL = "https://api.acoustid.org";  // scheme and host, no trailing '/'
    std::string userAgent = "Orvellion";
    HttpRetryPolicy policy{4, 20.0, 1.0, 8.0};
  };

  // The pacing AcoustID asks for: at most three requests a second.
  static constexpr double minInterval = 1.0 / 3.0;
  static constexpr const char* meta = "recordings releasegroups compress";
  static constexpr const char* traceVariable = "OV_ACOUSTID_REQUEST_LOG";

  AcoustIDClient(std::shared_ptr<UrlLoader> loader, std::shared_ptr<RateLimiter> limiter,
                 Settings settings, HttpTransport::ClockFunction clock = {},
                 HttpTransport::Sleep sleep = {});

  // The service's answer for a fingerprint. Throws OrvellionError:
  // invalidAPIKey when the key is refused (now or before), acoustIDRateLimited
  // when the service stays busy, acoustIDLookupFailed (with the HTTP status or
  // the service's error code when there is one) for every other failure, a
  // body that does not read included.
  AcoustIDAnswer lookup(const std::string& fingerprint, std::int64_t durationSeconds,
                        const std::string& key);

  // Whether the service refused this key.
  bool refuses(const std::string& key) const;

  // Forgets the answers; a refused key stays refused.
  void forgetAnswers() override;

  // The encoded form of a look-up (every value percent-encoded).
  static std::string formBody(const std::string& fingerprint, std::int64_t durationSeconds,
                              const std::string& key);
  std::string lookupURL() const { return settings_.baseURL + "/v2/lookup"; }

 private:
  class KeyTrial;

  AcoustIDAnswer answerOf(const HttpResult& result, const std::string& key) const;
  AcoustIDAnswer ask(const std::string& fingerprint, std::int64_t durationSeconds,
                     const std::string& key);

  Settings settings_;
  HttpTransport transport_;
  mutable std::mutex mutex_;
  std::map<std::string, AcoustIDAnswer> remembered_;
  // The key's standing, under mutex_: the last key the service accepted and
  // the last it refused, and whether a look-up is trying a key not yet
  // accepted (keyJudged_ is told when it ends).
  std::optional<std::string> acceptedKey_;
  std::optional<std::string> refusedKey_;
  bool trying_ = false;
  std::condition_variable_any keyJudged_;
};

}  // namespace orv
