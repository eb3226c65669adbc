#include "artwork/artwork_fetcher.h"

#include <algorithm>

#include "artwork/cover_look.h"
#include "artwork/online_cover_size.h"
#include "imaging/image_probe.h"
#include "support/numbers.h"
#include "support/task_context.h"
#include "support/trace_file.h"
#include "tagging/artwork_spill.h"
#include "web/network_reach.h"
#include "web/url_error.h"

#ifndef ORV_VERSION
#define ORV_VERSION "0.0.0"
#endif

namespace orv {
namespace {

// The one limiter of the store's song searches in the process.
std::shared_ptr<RateLimiter> processStoreLimiter() {
  static const auto limiter = std::make_shared<RateLimiter>(3.0, &RateLimiter::wallClockSleep);
  return limiter;
}

}  // namespace

ArtworkFetcher::ArtworkFetcher(std::shared_ptr<UrlLoader> session, std::string userAgent,
                               Settings settings)
    : session_(std::move(session)),
      userAgent_(std::move(userAgent)),
      settings_(std::move(settings)),
      clock_(settings_.clock ? *settings_.clock : Clock::system()) {
  if (!settings_.storeLimiter) settings_.storeLimiter = processStoreLimiter();
}

std::string ArtworkFetcher::userAgentFor(const std::string& contact) {
  return std::string("Orvellion/") + ORV_VERSION + " (" + contact + ")";
}

CurlUrlLoader::Settings ArtworkFetcher::sessionSettings() {
  CurlUrlLoader::Settings settings;
  settings.requestTimeout = 15;
  settings.resourceTimeout = 45;
  settings.maxBodyBytes = Settings{}.maxImageBytes;
  settings.maxRedirects = 5;
  return settings;
}

void ArtworkFetcher::forgetAnswers() {
  std::lock_guard lock(mutex_);
  cache_.clear();
  songSearchCache_.clear();
  songSearchOrder_.clear();
  genreCache_.clear();
  smallCache_.clear();
}

std::string ArtworkFetcher::fetchKey(const std::string& url, std::string_view accept) {
  return std::string(accept) + " " + url;
}

std::optional<std::optional<ArtworkFetcher::Result>> ArtworkFetcher::remembered(
    const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = cache_.find(key);
  if (found == cache_.end()) return std::nullopt;
  return found->second;
}

void ArtworkFetcher::remember(const std::string& key, std::optional<Result> value) {
  std::lock_guard lock(mutex_);
  cache_[key] = std::move(value);
}

double ArtworkFetcher::now() {
  return clock_.now();
}

std::optional<HttpResult> ArtworkFetcher::fetchData(const std::string& url, std::string_view accept,
                                                    std::size_t maxBytes) {
  // Only a definite answer is handed to the waiting callers: after no answer,
  // a rate limit or a server error each of them asks for itself.
  const auto outcome = askShared<std::optional<HttpResult>>(
      sharedFetches_, fetchKey(url, accept), [&] { return sendData(url, accept, maxBytes); },
      [](const std::optional<HttpResult>& result) {
        return result && !isUnanswered(result->response.status);
      },
      std::nullopt);
  return outcome.result;
}

std::optional<HttpResult> ArtworkFetcher::sendData(const std::string& url, std::string_view accept,
                                                   std::size_t maxBytes) {
  HttpRequest request{url, {{"User-Agent", userAgent_}, {"Accept", std::string(accept)}}, maxBytes};
  auto record = NetworkReach::current();
  HttpResult result;
  try {
    result = session_->get(request, TaskContext::currentStopToken());
  } catch (const UrlError& error) {
    logRequest(url, "error " + numbers::format(std::int64_t{numericValue(error.code())}));
    if (record) record->noteFailure(error.code());
    return std::nullopt;
  } catch (const std::exception&) {
    logRequest(url, "error -1");
    return std::nullopt;
  }
  logRequest(url, numbers::format(std::int64_t{result.response.status}));
  if (record) record->setGotAnswer();
  return result;
}

ArtworkFetcher::ImageFetch ArtworkFetcher::fetchImage(const std::string& url, Source source) {
  using Kind = ImageFetch::Kind;
  const auto answer = fetchData(url, imageAccept, settings_.maxImageBytes);
  if (!answer || isUnanswered(answer->response.status)) return ImageFetch::of(Kind::failed);
  const int status = answer->response.status;
  if (status < 200 || status > 299) return ImageFetch::of(Kind::miss);

  // A body that is no readable picture is a damaged answer, not a missing
  // cover: it is never remembered. A readable picture of a kind we do not
  // take (GIF, whose size is never read, WebP, ...) is a definite miss.
  const Bytes& body = answer->body;
  const auto mime = Artwork::sniffMIME(body);
  if (mime == Artwork::MIME::unknown) {
    return Imaging::isReadableImage(body) ? ImageFetch::of(Kind::miss)
                                          : ImageFetch::damagedAnswer();
  }
  if (mime == Artwork::MIME::gif) return ImageFetch::of(Kind::miss);
  const auto size = Artwork::parseDimensions(body, mime);
  if (!size || size->first < 1 || size->second < 1) return ImageFetch::damagedAnswer();
  const std::int64_t longest = std::max(size->first, size->second);
  if (longest < 200) return ImageFetch::of(Kind::miss);

  Result result{Artwork(body, Artwork::PictureType::frontCover), size->first, size->second, source};
  if (auto smaller = OnlineCoverSize::shrunk(body)) {
    result.artwork = Artwork(smaller->data, Artwork::PictureType::frontCover);
    result.pixelWidth = smaller->width;
    result.pixelHeight = smaller->height;
  }
  // The look decodes the picture (within the imaging module's allocation
  // limit), so a picture that claims a size it cannot deliver is caught here,
  // and the cover rules find its look ready.
  if (!CoverLook::look(result.artwork)) return ImageFetch::damagedAnswer();
  result.artwork = ArtworkSpill::spill(result.artwork);
  return ImageFetch{longest < 300 ? Kind::small : Kind::hit, std::move(result)};
}

ArtworkFetcher::ImageFetch ArtworkFetcher::fetchImageTwice(const std::string& url, Source source) {
  ImageFetch fetch = fetchImage(url, source);
  if (fetch.kind != ImageFetch::Kind::failed || TaskContext::isCancelled()) return fetch;
  // A pause cut short by cancellation still leads to the second request.
  clock_.sleepFor(3, TaskContext::currentStopToken());
  return fetchImage(url, source);
}

void ArtworkFetcher::logRequest(const std::string& url, const std::string& status) {
  TraceFile::append(requestTraceVariable, now() + kSecondsFrom1970To2001,
                    {status, addressWithoutQuery(url)});
}

}  // namespace orv
