#include "recognition/acoustid_client.h"

#include "musicbrainz/musicbrainz_response.h"
#include "musicbrainz/musicbrainz_urls.h"
#include "support/log.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"

namespace orv {

namespace {

constexpr const char* kCategory = "acoustid";
// The service's codes for a refused client key and for too many requests.
constexpr std::int64_t kInvalidKeyCode = 4;
constexpr std::int64_t kTooManyRequestsCode = 14;

// A detail text with every occurrence of the key blanked out: the service's
// own messages are shown and logged, and a key must never be.
std::string withoutKey(std::string detail, const std::string& key) {
  if (key.empty()) return detail;
  for (std::size_t at = detail.find(key); at != std::string::npos; at = detail.find(key, at)) {
    detail.replace(at, key.size(), "…");
  }
  return detail;
}

HttpTransport::Settings transportSettings(const AcoustIDClient::Settings& settings) {
  HttpTransport::Settings out;
  out.userAgent = settings.userAgent;
  out.policy = settings.policy;
  out.traceVariable = AcoustIDClient::traceVariable;
  out.logCategory = kCategory;
  // A failed fingerprint look-up costs a lead at most, never the match.
  out.reachService = NetworkReach::Service::other;
  return out;
}

}  // namespace

AcoustIDClient::AcoustIDClient(std::shared_ptr<UrlLoader> loader,
                               std::shared_ptr<RateLimiter> limiter, Settings settings,
                               HttpTransport::ClockFunction clock, HttpTransport::Sleep sleep)
    : settings_(std::move(settings)),
      transport_(std::move(loader), std::move(limiter), transportSettings(settings_),
                 std::move(clock), std::move(sleep)) {}

std::string AcoustIDClient::formBody(const std::string& fingerprint, std::int64_t durationSeconds,
                                     const std::string& key) {
  return "client=" + MusicBrainzRequest::percentEncode(key) +
         "&duration=" + numbers::format(durationSeconds) +
         "&meta=" + MusicBrainzRequest::percentEncode(meta) +
         "&fingerprint=" + MusicBrainzRequest::percentEncode(fingerprint);
}

AcoustIDAnswer AcoustIDClient::lookup(const std::string& fingerprint, std::int64_t durationSeconds,
                                      const std::string& key) {
  const std::string memoryKey = numbers::format(durationSeconds) + ":" + fingerprint;
  {
    std::lock_guard lock(mutex_);
    if (auto it = remembered_.find(memoryKey); it != remembered_.end()) return it->second;
  }
  HttpResult result;
  try {
    result =
        transport_.performPOSTWithRetry(lookupURL(), formBody(fingerprint, durationSeconds, key));
  } catch (const OrvellionError& error) {
    // The transport speaks of the music database; this is the fingerprint service.
    const std::string detail = error.kind() == OrvellionError::Kind::musicBrainzLookupFailed
                                   ? error.text()
                                   : error.message();
    throw OrvellionError::acoustIDLookupFailed(std::nullopt, withoutKey(detail, key));
  }
  AcoustIDAnswer answer = answerOf(result, key);
  std::lock_guard lock(mutex_);
  remembered_.emplace(memoryKey, answer);
  return answer;
}

AcoustIDAnswer AcoustIDClient::answerOf(const HttpResult& result, const std::string& key) const {
  const int status = result.response.status;
  const bool httpOK = status >= 200 && status <= 299;
  if (status == 429) throw OrvellionError::acoustIDRateLimited();

  std::optional<AcoustIDAnswer> answer;
  std::string unreadable;
  try {
    answer = AcoustIDAnswer::decode(result.body.view());
  } catch (const MusicBrainzResponse::DecodeError& error) {
    unreadable = error.what();
  }

  if (answer && answer->isOK() && httpOK) return *answer;

  if (answer && answer->error) {
    const AcoustIDServiceError& serviceError = *answer->error;
    if (serviceError.code == kInvalidKeyCode) throw OrvellionError::invalidAPIKey();
    if (serviceError.code == kTooManyRequestsCode) throw OrvellionError::acoustIDRateLimited();
    const std::optional<std::int64_t> code =
        httpOK ? serviceError.code : std::optional<std::int64_t>(status);
    throw OrvellionError::acoustIDLookupFailed(
        code, withoutKey(serviceError.message.value_or("the service reported an error"), key));
  }
  if (!httpOK) {
    throw OrvellionError::acoustIDLookupFailed(
        status, "HTTP " + numbers::format(static_cast<std::int64_t>(status)));
  }
  throw OrvellionError::acoustIDLookupFailed(
      std::nullopt,
      withoutKey(unreadable.empty() ? "the answer is not a success" : unreadable, key));
}

void AcoustIDClient::forgetAnswers() {
  std::lock_guard lock(mutex_);
  remembered_.clear();
}

}  // namespace orv
