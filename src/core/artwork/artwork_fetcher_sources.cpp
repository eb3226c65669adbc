// The cover sources of the artwork fetcher: fanart's album covers, the
// archive's release-group front, a larger printing of a small front, and the
// small front of one release.
#include <algorithm>

#include "artwork/artwork_fetcher.h"
#include "artwork/fanart_config.h"
#include "artwork/printing_checks.h"

namespace orv {
namespace {

using Kind = ArtworkFetcher::Source;

constexpr std::size_t fanartLinksTried = 3;
constexpr std::size_t largePrintingsRead = 8;
constexpr std::int64_t largePrintingPixels = 1200;
constexpr std::int64_t smallPrintingPixels = 250;

std::int64_t longestOf(const ArtworkFetcher::Result& result) {
  return std::max(result.pixelWidth, result.pixelHeight);
}

}  // namespace

ArtworkFetcher::ImageFetch ArtworkFetcher::fanartCover(const std::string& mbid) {
  using Fetch = ImageFetch::Kind;
  const std::string personal =
      settings_.userSettings ? FanartConfig::personalKey(*settings_.userSettings) : "";
  const auto url = ArtworkSource::fanartAlbumURL(
      settings_.services, mbid, FanartConfig::apiKey(settings_.resourceFolder), personal);
  if (!url) return ImageFetch::of(Fetch::miss);

  const std::string key = "fanart:" + mbid;
  if (auto known = remembered(key)) {
    return *known ? ImageFetch{Fetch::hit, *known} : ImageFetch::of(Fetch::miss);
  }
  const auto answer = fetchData(*url, jsonAccept, settings_.maxAnswerBytes);
  if (!answer || isUnanswered(answer->response.status)) return ImageFetch::of(Fetch::failed);
  const int status = answer->response.status;
  // A refused key says nothing about the album: not remembered.
  if (status == 401 || status == 403) return ImageFetch::of(Fetch::failed);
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
