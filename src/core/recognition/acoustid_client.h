#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "musicbrainz/answer_memory.h"
#include "recognition/acoustid_answer.h"
#include "web/http_transport.h"

namespace orv {

// The AcoustID look-up of a fingerprint: a POST of the form AcoustID
// documents (client key, duration in whole seconds, the compressed
// fingerprint, meta "recordings releasegroups compress") to `/v2/lookup` at
// the configured host, through the HTTP transport: paced at three requests a
// second (the service's published limit), busy answers retried with back-off
// and Retry-After, the body capped by the loader. The key travels in the form
// only, so no log line, trace or error text holds it.
//
// Answers are remembered per fingerprint and duration until forgetAnswers().
// Safe to call from several threads; the memory is the only shared state.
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
  // invalidAPIKey when the key is refused, acoustIDRateLimited when the
  // service stays busy, acoustIDLookupFailed (with the HTTP status or the
  // service's error code when there is one) for every other failure, a body
  // that does not read included.
  AcoustIDAnswer lookup(const std::string& fingerprint, std::int64_t durationSeconds,
                        const std::string& key);

  void forgetAnswers() override;

  // The encoded form of a look-up (every value percent-encoded).
  static std::string formBody(const std::string& fingerprint, std::int64_t durationSeconds,
                              const std::string& key);
  std::string lookupURL() const { return settings_.baseURL + "/v2/lookup"; }

 private:
  AcoustIDAnswer answerOf(const HttpResult& result, const std::string& key) const;

  Settings settings_;
  HttpTransport transport_;
  std::mutex mutex_;
  std::map<std::string, AcoustIDAnswer> remembered_;
};

}  // namespace orv
