/*
 * Sets up the transport and holds the steps that look-ups share: memory keys, title cleaning,
 * length windows and GETs. A GET passes through get, which returns any status, and fetch adds the
 * status check and hands on the body alone.
 */
#include "musicbrainz/musicbrainz_client.h"

#include <algorithm>

#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv {

namespace {

HttpTransport::Settings transportSettings(const MusicBrainzRequest& request,
                                          const MusicBrainzClient::RetryPolicy& policy) {
  HttpTransport::Settings settings;
  settings.userAgent = request.userAgent();
  settings.policy = policy;
  return settings;
}

}  // namespace

// transportSettings reads request_, so request_ must stay declared before transport_ in the class:
// members are built in that order.
MusicBrainzClient::MusicBrainzClient(std::shared_ptr<UrlLoader> session,
                                     std::shared_ptr<RateLimiter> limiter, Settings settings,
                                     ClockFunction clock, Sleep sleep)
    : request_(std::move(settings.service)),
      transport_(std::move(session), std::move(limiter),
                 transportSettings(request_, settings.policy), std::move(clock), std::move(sleep)) {
}

void MusicBrainzClient::forgetAnswers() {
  std::lock_guard lock(mutex_);
  // All tables are replaced under one lock, so no other thread sees them half emptied.
  memo_ = Memo{};
}

std::string MusicBrainzClient::cacheKey(const std::string& title,
                                        const std::optional<std::string>& artist,
                                        std::int64_t limit) {
  // " Hello " without an artist and with limit 25 gives "hello||25"; an absent and an empty artist
  // share a key.
  return text::trim(text::lowercased(title)) + "|" +
         text::trim(text::lowercased(artist.value_or(""))) + "|" + numbers::format(limit);
}

std::string MusicBrainzClient::cleanedTitle(const std::string& title) {
  std::string cleaned = CandidateSelection::searchSeedTitle(title);
  return cleaned.empty() ? title : cleaned;
}

std::optional<LengthRange> MusicBrainzClient::songWindow(std::optional<double> fileDuration) {
  // Written as a negated comparison so that a NaN duration also gives no window. 200 gives 193 to
  // 207, and 5 gives 0 to 12.
  if (!fileDuration || !(*fileDuration > 0)) return std::nullopt;
  return LengthRange{std::max(0.0, *fileDuration - 7), *fileDuration + 7};
}

HttpResult MusicBrainzClient::get(const std::string& url) {
  return transport_.performGETWithRetry(url);
}

void MusicBrainzClient::failStatus(int status) {
  throw OrvellionError::musicBrainzLookupFailed("HTTP " + numbers::format(std::int64_t{status}));
}

Bytes MusicBrainzClient::fetch(const std::string& url) {
  HttpResult result = get(url);
  const int status = result.response.status;
  if (status < 200 || status > 299) failStatus(status);
  return std::move(result.body);
}

}  // namespace orv
