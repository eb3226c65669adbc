#include "recognition/acoustid_client.h"

#include "musicbrainz/musicbrainz_response.h"
#include "musicbrainz/musicbrainz_urls.h"
#include "support/log.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"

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
  // A failed fingerprint look-up costs a lead at most, never the match; and
  // an answer does not stand for the music database's.
  out.reachService = NetworkReach::Service::other;
  out.answersCount = false;
  out.readOnly = true;
  return out;
}

// What a failed transfer says about the fingerprint service (the transport's
// own texts speak of the music database).
std::string transferFailure(const OrvellionError& error) {
  switch (error.kind()) {
    case OrvellionError::Kind::offline:
      return "AcoustID could not be reached";
    case OrvellionError::Kind::requestTimedOut:
      return "AcoustID did not answer in time";
    case OrvellionError::Kind::musicBrainzLookupFailed:
      return error.text();
    default:
      return error.message();
  }
}

}  // namespace

// Lets one look-up go under the key's standing: at once with an accepted key;
// with a key not yet judged, when no other look-up is trying one, this one
// then trying it. Throws invalidAPIKey for a refused key (also one refused
// while this look-up waited) and a cancelled look-up failure when the task is
// cancelled during the wait.
class AcoustIDClient::KeyTrial {
 public:
  KeyTrial(AcoustIDClient& client, const std::string& key) : client_(client) {
    std::unique_lock lock(client.mutex_);
    const bool admitted = client.keyJudged_.wait(lock, TaskContext::currentStopToken(), [&] {
      return client.refusedKey_ == key || client.acceptedKey_ == key || !client.trying_;
    });
    if (!admitted) {
      throw OrvellionError::acoustIDLookupFailed(std::nullopt, describe(UrlErrorCode::cancelled));
    }
    if (client.refusedKey_ == key) throw OrvellionError::invalidAPIKey();
    if (client.acceptedKey_ != key) client.trying_ = trying_ = true;
  }
  ~KeyTrial() {
    if (!trying_) return;
    {
      std::lock_guard lock(client_.mutex_);
      client_.trying_ = false;
    }
    client_.keyJudged_.notify_all();
  }
  KeyTrial(const KeyTrial&) = delete;
  KeyTrial& operator=(const KeyTrial&) = delete;

 private:
  AcoustIDClient& client_;
  bool trying_ = false;
};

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
  const KeyTrial trial(*this, key);
  AcoustIDAnswer answer = ask(fingerprint, durationSeconds, key);
  std::lock_guard lock(mutex_);
  acceptedKey_ = key;
  remembered_.emplace(memoryKey, answer);
  return answer;
}

AcoustIDAnswer AcoustIDClient::ask(const std::string& fingerprint, std::int64_t durationSeconds,
                                   const std::string& key) {
  HttpResult result;
  try {
    result =
        transport_.performPOSTWithRetry(lookupURL(), formBody(fingerprint, durationSeconds, key));
  } catch (const OrvellionError& error) {
    throw OrvellionError::acoustIDLookupFailed(std::nullopt,
                                               withoutKey(transferFailure(error), key));
  }
  try {
    return answerOf(result, key);
  } catch (const OrvellionError& error) {
    if (error.kind() != OrvellionError::Kind::invalidAPIKey) throw;
    bool first = false;
    {
      std::lock_guard lock(mutex_);
      first = refusedKey_ != key;
      refusedKey_ = key;
      if (acceptedKey_ == key) acceptedKey_.reset();
    }
    if (first) {
      Log::error(kCategory, error.message());
    }
    throw;
  }
}

bool AcoustIDClient::refuses(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return refusedKey_ == key;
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
