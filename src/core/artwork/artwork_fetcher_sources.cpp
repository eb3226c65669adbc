// The cover sources of the artwork fetcher: fanart's album covers, the
// archive's release-group front, a larger printing of a small front, and the
// small front of one release.
#include <algorithm>

#include "artwork/artwork_fetcher.h"
#include "artwork/fanart_config.h"
#include "artwork/printing_checks.h"
#include "support/log.h"
#include "support/task_context.h"
#include "web/web_address.h"

namespace orv {
namespace {

using Kind = ArtworkFetcher::Source;

constexpr std::size_t fanartLinksTried = 3;
constexpr std::size_t largePrintingsRead = 8;
constexpr std::int64_t largePrintingPixels = 1200;
constexpr std::int64_t smallPrintingPixels = 250;

// Fanart's answer to keys it does not take.
bool isKeyRefusal(int status) {
  return status == 401 || status == 403;
}

std::int64_t longestOf(const ArtworkFetcher::Result& result) {
  return std::max(result.pixelWidth, result.pixelHeight);
}

}  // namespace

// Lets one fanart request go under the keys' standing: at once with keys
// fanart accepted; with keys not yet judged, when no other request is trying
// any, this one then trying them. So keys fanart refuses cost one request,
// not one per album in flight. A trial that got no answer judges nothing:
// the requests with those keys then go at once, as before any trial, so that
// a silent service keeps no one waiting in line. Not admitted when the task
// is cancelled while it waits.
class ArtworkFetcher::FanartKeyTrial {
 public:
  FanartKeyTrial(ArtworkFetcher& fetcher, const FanartKeys& keys) : fetcher_(fetcher), keys_(keys) {
    std::unique_lock lock(fetcher.mutex_);
    admitted_ = fetcher.fanartKeysJudged_.wait(lock, TaskContext::currentStopToken(), [&] {
      return fetcher.refusedFanartKeys_ == keys || fetcher.acceptedFanartKeys_ == keys ||
             fetcher.unjudgedFanartKeys_ == keys || !fetcher.fanartKeysTried_;
    });
    if (!admitted_) return;
    refused_ = fetcher.refusedFanartKeys_ == keys;
    if (!refused_ && fetcher.acceptedFanartKeys_ != keys && fetcher.unjudgedFanartKeys_ != keys) {
      fetcher.fanartKeysTried_ = trying_ = true;
    }
  }
  ~FanartKeyTrial() {
    if (!trying_) return;
    {
      std::lock_guard lock(fetcher_.mutex_);
      fetcher_.fanartKeysTried_ = false;
      if (!judged_) fetcher_.unjudgedFanartKeys_ = keys_;
    }
    fetcher_.fanartKeysJudged_.notify_all();
  }
  FanartKeyTrial(const FanartKeyTrial&) = delete;
  FanartKeyTrial& operator=(const FanartKeyTrial&) = delete;

  bool admitted() const { return admitted_; }
  bool refused() const { return refused_; }
  // Fanart answered the keys with something other than a refusal.
  void accept() {
    judged_ = true;
    std::lock_guard lock(fetcher_.mutex_);
    if (fetcher_.refusedFanartKeys_ == keys_) return;
    fetcher_.acceptedFanartKeys_ = keys_;
    if (fetcher_.unjudgedFanartKeys_ == keys_) fetcher_.unjudgedFanartKeys_.reset();
  }
  // Fanart refused the keys (noteFanartRefusal keeps them).
  void refuse() { judged_ = true; }

 private:
  ArtworkFetcher& fetcher_;
  FanartKeys keys_;
  bool admitted_ = false;
  bool refused_ = false;
  bool trying_ = false;
  bool judged_ = false;
};

ArtworkFetcher::FanartKeys ArtworkFetcher::fanartKeys() const {
  return {FanartConfig::apiKey(settings_.resourceFolder),
          settings_.userSettings ? FanartConfig::personalKey(*settings_.userSettings) : ""};
}

bool ArtworkFetcher::refusesFanartKeys(const FanartKeys& keys) {
  std::lock_guard lock(mutex_);
  return refusedFanartKeys_ == keys;
}

void ArtworkFetcher::noteFanartRefusal(const FanartKeys& keys) {
  {
    std::lock_guard lock(mutex_);
    if (refusedFanartKeys_ == keys) return;
    refusedFanartKeys_ = keys;
    if (acceptedFanartKeys_ == keys) acceptedFanartKeys_.reset();
    if (unjudgedFanartKeys_ == keys) unjudgedFanartKeys_.reset();
  }
  Log::error("artwork", keys.personal.empty()
                            ? "fanart.tv refused the application's key: covers come from the "
                              "Cover Art Archive alone"
                            : "fanart.tv refused the personal key: it is not sent again, and "
                              "covers come from the Cover Art Archive alone until another key "
                              "is saved (Orvellion > fanart.tv Personal Key\u2026)");
}

bool ArtworkFetcher::fanartKeyRefused() {
  const FanartKeys keys = fanartKeys();
  return !keys.personal.empty() && refusesFanartKeys(keys);
}

bool ArtworkFetcher::asksForCovers() {
  if (!WebAddress::refused(settings_.services.coverArtArchiveBaseURL)) return true;
  const FanartKeys keys = fanartKeys();
  return !WebAddress::refused(settings_.services.fanartBaseURL) && !keys.project.empty() &&
         !refusesFanartKeys(keys);
}

ArtworkFetcher::ImageFetch ArtworkFetcher::fanartCover(const std::string& mbid) {
  using Fetch = ImageFetch::Kind;
  const FanartKeys keys = fanartKeys();
  const auto url =
      ArtworkSource::fanartAlbumURL(settings_.services, mbid, keys.project, keys.personal);
  if (!url) return ImageFetch::of(Fetch::miss);

  const std::string key = "fanart:" + mbid;
  if (auto known = remembered(key)) {
    return *known ? ImageFetch{Fetch::hit, *known} : ImageFetch::of(Fetch::miss);
  }
  // Keys fanart refused are not sent again: it answered, and the archive is
  // asked in its place.
  std::optional<HttpResult> answer;
  {
    FanartKeyTrial trial(*this, keys);
    if (!trial.admitted()) return ImageFetch::of(Fetch::failed);  // cancelled
    if (trial.refused()) return ImageFetch::of(Fetch::miss);
    answer = fetchData(*url, jsonAccept, settings_.maxAnswerBytes);
    if (answer && !isUnanswered(answer->response.status)) {
      if (isKeyRefusal(answer->response.status)) {
        trial.refuse();
        noteFanartRefusal(keys);
      } else {
        trial.accept();
      }
    }
  }
  if (!answer || isUnanswered(answer->response.status)) return ImageFetch::of(Fetch::failed);
  const int status = answer->response.status;
  // A refused key is an answer about the key, not about the album: nothing is
  // remembered for the album, and the search goes on without fanart.
  if (isKeyRefusal(status)) return ImageFetch::of(Fetch::miss);
  if (status != 200) {
    remember(key, std::nullopt);
    return ImageFetch::of(Fetch::miss);
  }
  const auto links =
      ArtworkSource::readFanartAlbumCovers(answer->body, mbid, settings_.allowLoopbackHttp);
  if (!links) return ImageFetch::of(Fetch::failed);  // a damaged answer

  // A link that answers with something that is no picture is a miss for that
  // link alone: the next one is tried. Such an answer is never remembered, so
  // fanart is asked again later unless a link answered for certain.
  bool damagedLink = false;
  for (std::size_t i = 0; i < links->size() && i < fanartLinksTried; ++i) {
    ImageFetch fetch = fetchImage((*links)[i], Kind::fanart);
    if (fetch.kind == Fetch::hit) {
      remember(key, fetch.result);
      return fetch;
    }
    if (fetch.kind == Fetch::failed && fetch.damaged) {
      damagedLink = true;
      continue;
    }
    if (fetch.kind == Fetch::failed) return fetch;
  }
  if (!damagedLink) remember(key, std::nullopt);
  return ImageFetch::of(Fetch::miss);
}

ArtworkFetcher::ImageFetch ArtworkFetcher::archiveCover(const std::string& mbid) {
  using Fetch = ImageFetch::Kind;
  const auto url = ArtworkSource::coverArtArchiveFrontURL(settings_.services, mbid);
  if (!url) return ImageFetch::of(Fetch::miss);

  const std::string key = "caa:" + mbid;
  if (auto known = remembered(key)) {
    if (*known) return ImageFetch{Fetch::hit, *known};
    std::lock_guard lock(mutex_);
    auto small = smallCache_.find(key);
    if (small != smallCache_.end()) return ImageFetch{Fetch::small, small->second};
    return ImageFetch::of(Fetch::miss);
  }
  ImageFetch fetch = fetchImageTwice(*url, Kind::archive);
  switch (fetch.kind) {
    case Fetch::hit:
      remember(key, fetch.result);
      break;
    case Fetch::small: {
      remember(key, std::nullopt);
      std::lock_guard lock(mutex_);
      smallCache_.insert_or_assign(key, *fetch.result);
      break;
    }
    case Fetch::miss:
      remember(key, std::nullopt);
      break;
    case Fetch::failed:
      break;
  }
  return fetch;
}

std::optional<ArtworkFetcher::Result> ArtworkFetcher::biggerPrinting(
    const Result& small, const std::string& groupID, MusicBrainzAlbumBrowsing* releases) {
  const std::string key = "caa-bigger:" + groupID;
  if (auto known = remembered(key)) return *known;
  if (!releases) return std::nullopt;
  std::vector<std::string> ids;
  try {
    ids = releases->releaseFrontIDs(groupID);
  } catch (...) {
    return std::nullopt;
  }

  bool fullyAnswered = true;
  std::vector<Result> printings;
  for (std::size_t i = 0; i < ids.size() && i < largePrintingsRead; ++i) {
    const auto url = ArtworkSource::coverArtArchiveReleaseFrontURL(settings_.services, ids[i],
                                                                   largePrintingPixels);
    if (!url) continue;
    ImageFetch fetch = fetchImageTwice(*url, Kind::archive);
    if (fetch.kind == ImageFetch::Kind::failed) {
      fullyAnswered = false;
      continue;
    }
    if (fetch.kind != ImageFetch::Kind::hit) continue;
    printings.push_back(*fetch.result);
    if (longestOf(*fetch.result) >= largePrintingPixels &&
        ArtworkMerge::biggerPrinting(small.artwork, {fetch.result->artwork})) {
      break;
    }
  }

  std::vector<Artwork> pictures;
  for (const Result& printing : printings) pictures.push_back(printing.artwork);
  std::optional<Result> answer;
  if (const auto chosen = ArtworkMerge::biggerPrinting(small.artwork, pictures)) {
    for (const Result& printing : printings) {
      if (printing.artwork.sha256Hex == chosen->sha256Hex) {
        answer = printing;
        break;
      }
    }
  }
  if (fullyAnswered) remember(key, answer);
  return answer;
}

std::optional<Artwork> ArtworkFetcher::releaseFront(const std::string& releaseID,
                                                    bool& unansweredRead) {
  const std::string key = "caa-release:" + releaseID;
  if (auto known = remembered(key)) {
    if (*known) return (*known)->artwork;
    return std::nullopt;
  }
  const auto url = ArtworkSource::coverArtArchiveReleaseFrontURL(settings_.services, releaseID,
                                                                 smallPrintingPixels);
  if (!url) return std::nullopt;
  ImageFetch fetch = fetchImageTwice(*url, Kind::archive);
  switch (fetch.kind) {
    case ImageFetch::Kind::hit:
    case ImageFetch::Kind::small:
      remember(key, fetch.result);
      return fetch.result->artwork;
    case ImageFetch::Kind::miss:
      remember(key, std::nullopt);
      return std::nullopt;
    case ImageFetch::Kind::failed:
      unansweredRead = true;
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace orv
