#include "web/http_transport.h"

#include <algorithm>
#include <cmath>

#include "support/clock.h"
#include "support/log.h"
#include "support/numbers.h"
#include "support/task_context.h"
#include "support/trace_file.h"
#include "web/http_retry.h"
#include "web/network_reach.h"
#include "web/test_offline.h"

namespace orv {

namespace {

bool isBusy(int status) {
  return status == 429 || status == 503;
}

// A server error is the service failing, not answering.
bool isServerError(int status) {
  return status >= 500;
}

std::string decimal(std::int64_t value) {
  return numbers::format(value);
}

}  // namespace

HttpTransport::HttpTransport(std::shared_ptr<UrlLoader> session,
                             std::shared_ptr<RateLimiter> limiter, Settings settings,
                             ClockFunction clock, Sleep sleep)
    : session_(std::move(session)),
      limiter_(std::move(limiter)),
      settings_(std::move(settings)),
      clock_(clock ? std::move(clock) : ClockFunction([] { return Clock::system().now(); })),
      sleep_(sleep ? std::move(sleep) : Sleep(&HTTPRetry::realSleep)) {}

// The answer the transport ends with: a server error (after the retries) is a
// failure of the asked service in the per-file record, so that a song whose
// every database question met one waits for the database as for an
// unreachable one, instead of reading as a song that matched nothing. Another
// service's server error costs what that service gives, never the song's wait.
HttpResult HttpTransport::finalAnswer(HttpResult result) const {
  if (isServerError(result.response.status)) {
    if (auto record = NetworkReach::current()) {
      record->noteFailure(UrlErrorCode::badServerResponse, settings_.reachService);
    }
  }
  return result;
}

void HttpTransport::failCancelled() {
  throw OrvellionError::musicBrainzLookupFailed(describe(UrlErrorCode::cancelled));
}

OrvellionError HttpTransport::translate(const UrlError& error) {
  switch (error.code()) {
    case UrlErrorCode::timedOut:
      return OrvellionError::requestTimedOut();
    case UrlErrorCode::notConnectedToInternet:
    case UrlErrorCode::networkConnectionLost:
    case UrlErrorCode::cannotConnectToHost:
    case UrlErrorCode::cannotFindHost:
    case UrlErrorCode::dataNotAllowed:
    case UrlErrorCode::internationalRoamingOff:
      return OrvellionError::offline();
    default:
      return OrvellionError::musicBrainzLookupFailed(error.description());
  }
}

double HttpTransport::backoffDelay(const HttpResponse& response, int attempt, double now,
                                   const RetryPolicy& policy) {
  double retryAfter = HTTPRetry::parseRetryAfter(response.header("Retry-After"), now).value_or(0);
  double exponential = policy.baseBackoff * std::pow(2.0, attempt - 1);
  double delay = retryAfter <= exponential ? exponential : retryAfter;
  if (!(delay >= 0)) delay = 0;
  return std::min(policy.maxSingleWait, delay);
}

HttpResult HttpTransport::performGETWithRetry(const std::string& url) {
  // While failures are simulated, every asker sends its own request.
  if (!TestOffline::coverTimeoutSongs().empty()) return sendGETWithRetry(url);
  using Result = std::variant<HttpResult, std::exception_ptr>;
  // Only a definite answer is shared: after a failure, a rate limit or a
  // server error every waiting caller asks for itself.
  AskedGET asked = askShared<Result>(
      sharedGETs_, url,
      [&]() -> Result {
        try {
          return sendGETWithRetry(url);
        } catch (...) {
          return std::current_exception();
        }
      },
      [](const Result& result) {
        const auto* answer = std::get_if<HttpResult>(&result);
        return answer && answer->response.status != 429 && answer->response.status < 500;
      },
      Result(std::make_exception_ptr(
          OrvellionError::musicBrainzLookupFailed(describe(UrlErrorCode::cancelled)))));
  if (auto* error = std::get_if<std::exception_ptr>(&asked.result)) std::rethrow_exception(*error);
  return std::get<HttpResult>(std::move(asked.result));
}

HttpResult HttpTransport::sendGETWithRetry(const std::string& url) {
  return sendWithRetry(url, std::nullopt);
}

HttpResult HttpTransport::performPOSTWithRetry(const std::string& url,
                                               const std::string& formBody) {
  return sendWithRetry(url, formBody);
}

HttpResult HttpTransport::sendWithRetry(const std::string& url,
                                        const std::optional<std::string>& formBody) {
  // The address alone names the request in log lines: a form may hold a key.
  const std::string named = (formBody ? "POST " : "GET ") + url;
  const RetryPolicy& policy = settings_.policy;
  int attempt = 1;
  std::optional<double> start;
  bool timeoutRetryAvailable = true;
  for (;;) {
    if (TaskContext::isCancelled()) failCancelled();
    limiter_->acquire();
    if (TaskContext::isCancelled()) failCancelled();
    if (!start) start = clock_();

    HttpResult result;
    try {
      result = perform(url, formBody);
    } catch (const UrlError& error) {
      if (timeoutRetryAvailable && error.code() == UrlErrorCode::timedOut &&
          attempt < policy.maxAttempts && !TaskContext::isCancelled()) {
        Log::info(settings_.logCategory, named + ": timed out - trying once more");
        timeoutRetryAvailable = false;
        ++attempt;
        if (TaskContext::isCancelled()) failCancelled();
        continue;
      }
      const double elapsed = clock_() - *start;
      if (settings_.readOnly && error.code() == UrlErrorCode::networkConnectionLost &&
          attempt < policy.maxAttempts && elapsed < policy.maxElapsed &&
          !TaskContext::isCancelled()) {
        // The service did not say it is busy, so the other requests keep
        // their pace; only this one waits before it is sent again.
        const double wait = std::min(policy.maxElapsed - elapsed,
                                     backoffDelay(HttpResponse{}, attempt, clock_(), policy));
        Log::info(settings_.logCategory, named + ": connection lost \u2014 retry " +
                                             decimal(attempt) + "/" + decimal(policy.maxAttempts) +
                                             " in " + numbers::formatFixed(wait, 6) + "s");
        sleep_(wait);
        ++attempt;
        if (TaskContext::isCancelled()) failCancelled();
        continue;
      }
      Log::error(
          settings_.logCategory,
          named + ": URLError " + decimal(numericValue(error.code())) + " " + error.description());
      if (auto record = NetworkReach::current()) {
        record->noteFailure(error.code(), settings_.reachService);
      }
      throw translate(error);
    }

    int status = result.response.status;
    const bool retried = isBusy(status) || (settings_.readOnly && isServerError(status));
    if (!retried) return finalAnswer(std::move(result));

    double elapsed = clock_() - *start;
    if (attempt < policy.maxAttempts && elapsed < policy.maxElapsed) {
      double delay = backoffDelay(result.response, attempt, clock_(), policy);
      double wait = std::min(policy.maxElapsed - elapsed, delay);
      Log::info(settings_.logCategory,
                named + ": HTTP " + decimal(status) + (isBusy(status) ? " busy" : " server error") +
                    " (who " + result.response.header("X-RateLimit-Who").value_or("-") +
                    ", remaining " + result.response.header("X-RateLimit-Remaining").value_or("-") +
                    ") \u2014 retry " + decimal(attempt) + "/" + decimal(policy.maxAttempts) +
                    " in " + numbers::formatFixed(wait, 6) + "s");
      limiter_->holdOff(wait);
      sleep_(wait);
      ++attempt;
      if (TaskContext::isCancelled()) failCancelled();
      continue;
    }
    Log::error(settings_.logCategory, named + ": HTTP " + decimal(status) + " after " +
                                          decimal(attempt) + " attempt(s) \u2014 giving up");
    return finalAnswer(std::move(result));
  }
}

HttpResult HttpTransport::performGET(const std::string& url) {
  return perform(url, std::nullopt);
}

HttpResult HttpTransport::perform(const std::string& url,
                                  const std::optional<std::string>& formBody) {
  HttpRequest request;
  request.url = url;
  request.headers = {{"User-Agent", settings_.userAgent}, {"Accept", settings_.accept}};
  request.formBody = formBody;
  HttpResult result;
  try {
    result = session_->get(request, TaskContext::currentStopToken());
  } catch (const UrlError& error) {
    trace("error " + decimal(numericValue(error.code())), url);
    throw;
  } catch (const OrvellionError&) {
    throw;
  } catch (const std::exception& other) {
    Log::error(settings_.logCategory, (formBody ? "POST " : "GET ") + url + ": " + other.what());
    throw OrvellionError::musicBrainzLookupFailed(other.what());
  }
  // Only an answer counts as one: a server error is recorded as the
  // database's failure once the retries are over.
  if (settings_.answersCount && !isServerError(result.response.status)) {
    if (auto record = NetworkReach::current()) record->setGotAnswer();
  }
  trace(decimal(result.response.status), url);
  return result;
}

void HttpTransport::trace(const std::string& middle, const std::string& url) {
  TraceFile::append(settings_.traceVariable.c_str(), clock_() + kSecondsFrom1970To2001,
                    {middle, url});
}

}  // namespace orv
