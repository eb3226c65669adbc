#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "support/orvellion_error.h"
#include "web/network_reach.h"
#include "web/rate_limiter.h"
#include "web/shared_asks.h"
#include "web/shared_request.h"
#include "web/url_error.h"
#include "web/url_loader.h"

namespace orv {

// The bounds of the busy retries.
struct HttpRetryPolicy {
  int maxAttempts = 4;       // a busy answer is retried after attempts 1 to maxAttempts-1
  double maxElapsed = 20;    // seconds from the first attempt within which busy answers are retried
  double baseBackoff = 1;    // back-off after busy attempt n: baseBackoff * 2^(n-1)
  double maxSingleWait = 8;  // no single wait is longer, whatever Retry-After asks
};

// The GET path of the MusicBrainz client (and the POST path of the
// fingerprint look-up): identical GETs in flight are made
// once and shared, every attempt is paced by the limiter, busy answers (429,
// 503) are retried with back-off and Retry-After inside a time budget, a
// time-out gets one more try, and transfer failures become OrvellionError
// and are noted in the caller's per-file network record. A read-only query
// (Settings::readOnly) is also asked again after a dropped connection or any
// server error, with the same back-off and inside the same budget.
//
// Calls block the calling thread; cancellation is the calling task's stop
// token (support/task_context.h).
class HttpTransport {
 public:
  using RetryPolicy = HttpRetryPolicy;

  struct Settings {
    std::string userAgent;
    std::string accept = "application/json";
    RetryPolicy policy;
    // Environment variable naming the request trace file.
    std::string traceVariable = "OV_MB_REQUEST_LOG";
    std::string logCategory = "musicbrainz";
    // The service a failed transfer is noted against in the per-file record.
    NetworkReach::Service reachService = NetworkReach::Service::musicDatabase;
    // Whether an answer of this service counts in the per-file record as the
    // look-up reaching a web service. The recogniser's does not: a song heard
    // says nothing of whether its music-database look-ups could be made.
    bool answersCount = true;
    // The requests only read, so sending one again is harmless: a dropped
    // connection and a server error are retried like a busy answer.
    bool readOnly = false;
  };

  // What the asker of a shared GET hands to the callers that waited for it.
  using AskedGET = SharedRequestOutcome<std::variant<HttpResult, std::exception_ptr>>;

  using ClockFunction = std::function<double()>;  // seconds since 2001
  using Sleep = std::function<void(double seconds)>;

  // `clock` defaults to the system clock and `sleep` to HTTPRetry::realSleep.
  HttpTransport(std::shared_ptr<UrlLoader> session, std::shared_ptr<RateLimiter> limiter,
                Settings settings, ClockFunction clock = {}, Sleep sleep = {});

  // The one entry point: the body and response of the last attempt, whatever
  // its status; throws OrvellionError (offline, requestTimedOut or
  // musicBrainzLookupFailed) when no response could be had.
  HttpResult performGETWithRetry(const std::string& url);
  // The attempt loop, unshared.
  HttpResult sendGETWithRetry(const std::string& url);
  // The same attempt loop for a POST of a form (never shared: a form may carry
  // a key, and the form is never written into a log line or trace).
  HttpResult performPOSTWithRetry(const std::string& url, const std::string& formBody);
  // One attempt: throws UrlError for a failed transfer.
  HttpResult performGET(const std::string& url);

  // The wait after busy attempt `attempt`: the exponential back-off, raised
  // to a longer Retry-After, never above the policy's single-wait limit.
  static double backoffDelay(const HttpResponse& response, int attempt, double now,
                             const RetryPolicy& policy = {});
  // The error a failed transfer ends the GET with.
  static OrvellionError translate(const UrlError& error);

  RateLimiter& limiter() { return *limiter_; }
  SharedAsks<AskedGET>& sharedGETs() { return sharedGETs_; }
  const Settings& settings() const { return settings_; }

 private:
  [[noreturn]] static void failCancelled();
  HttpResult finalAnswer(HttpResult result) const;
  HttpResult sendWithRetry(const std::string& url, const std::optional<std::string>& formBody);
  HttpResult perform(const std::string& url, const std::optional<std::string>& formBody);
  void trace(const std::string& middle, const std::string& url);

  std::shared_ptr<UrlLoader> session_;
  std::shared_ptr<RateLimiter> limiter_;
  Settings settings_;
  ClockFunction clock_;
  Sleep sleep_;
  SharedAsks<AskedGET> sharedGETs_;
};

}  // namespace orv
