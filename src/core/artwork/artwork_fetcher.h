#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "artwork/cover_requests.h"
#include "model/artwork.h"
#include "musicbrainz/answer_memory.h"
#include "musicbrainz/candidate.h"
#include "musicbrainz/musicbrainz_album_browsing.h"
#include "support/clock.h"
#include "support/settings_store.h"
#include "web/curl_url_loader.h"
#include "web/rate_limiter.h"
#include "web/shared_request.h"
#include "web/url_loader.h"

namespace orv {

// Every web request of the cover and genre look-ups: covers from the fanart
// cover service and the Cover Art Archive, the check of a found cover against
// the file's own pictures, and the genre from the store's song search. It
// remembers every answer it got until forgetAnswers(), and lets concurrent
// look-ups of one address share one download.
//
// Calls block the calling thread and may come from several threads at once.
// The state is guarded by a lock that is never held across a request or a
// pause. Cancellation is the calling task's stop token; what the requests meet
// is recorded in the per-file network record bound to the calling task
// (web/network_reach.h). Nothing here throws: a failure is an absent answer.
class ArtworkFetcher final : public AnswerMemory {
 public:
  enum class Source { fanart, archive };

  // A fetched cover.
  struct Result {
    Artwork artwork;  // a front cover, possibly re-encoded smaller, possibly spilled
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    Source source = Source::fanart;

    friend bool operator==(const Result&, const Result&) = default;
  };

  struct Settings {
    CoverServices services;
    // Where the application's resources are installed (the fanart project
    // key file); none: the key comes from the environment only.
    std::optional<std::string> resourceFolder;
    // The user's settings (the fanart personal key); none: no personal key.
    std::shared_ptr<SettingsStore> userSettings;
    // Pauses between attempts and the time of trace lines; none: the system clock.
    Clock* clock = nullptr;
    // Paces the store's song searches; none: the one limiter of the process
    // (one search every 3 seconds).
    std::shared_ptr<RateLimiter> storeLimiter;
    // Longer bodies fail the request: JSON answers, and images.
    std::size_t maxAnswerBytes = std::size_t{4} << 20;
    std::size_t maxImageBytes = std::size_t{50} << 20;
    // Plain http cover links to the loopback host in fanart's answers, for
    // local test servers (the session must allow them too).
    bool allowLoopbackHttp = false;
  };

  // What one shared request produced, handed to every caller that waited.
  using AskedData = SharedRequestOutcome<std::optional<HttpResult>>;

  static constexpr std::string_view imageAccept = "image/*,*/*;q=0.8";
  static constexpr std::string_view jsonAccept = "application/json";
  // The environment variables naming the trace files.
  static constexpr const char* requestTraceVariable = "OV_ART_REQUEST_LOG";
  static constexpr const char* vettingTraceVariable = "OV_COVER_VET_LOG";
  static constexpr const char* genreTraceVariable = "OV_GENRE_LOG";

  ArtworkFetcher(std::shared_ptr<UrlLoader> session, std::string userAgent, Settings settings);

  // "Orvellion/<version> (<contact>)".
  static std::string userAgentFor(const std::string& contact);
  // The loader settings of the artwork session: 15 seconds without data and
  // 45 seconds for a whole request at most, redirects over https only (at most
  // 5), bodies capped.
  static CurlUrlLoader::Settings sessionSettings();

  // The cover of the album the proposal names: the candidate's chosen release
  // group, or, when the proposed album names another one, that album found
  // among the candidate's groups or the album artist's albums. A small cover
  // (200 to 299 pixels) only when `allowSmallCover`. Nothing is asked when no
  // cover service may be (asksForCovers).
  std::optional<Result> artwork(const Candidate& candidate,
                                const std::optional<std::string>& albumHint,
                                const std::optional<std::string>& proposedAlbum,
                                const std::optional<std::string>& albumOwner, bool allowSmallCover,
                                MusicBrainzAlbumBrowsing* releases);

  // The picture to propose when the song keeps its file's album and the
  // fetched cover would change the file's pictures: the fetched cover only
  // when no release printing of the album (up to 25, read at 250 pixels) looks
  // like the file's pictures, a printing that the file already carries beside
  // stray covers, or nothing (the file keeps its pictures). Marks the per-file
  // record's coverNoAnswer when printings could not all be read.
  std::optional<Artwork> vetted(const std::optional<Result>& fetched, const Candidate& candidate,
                                const std::vector<Artwork>& fileCovers,
                                const std::optional<std::string>& fileAlbum,
                                const std::optional<std::string>& rowAlbum,
                                const std::optional<std::string>& albumOwner,
                                MusicBrainzAlbumBrowsing* releases);

  // The genre of the candidate's song on `album` from the store's song
  // search. Answers are remembered per artist, title and album; searches are
  // paced and retried twice on overload.
  std::optional<std::string> storeGenre(const Candidate& candidate,
                                        const std::optional<std::string>& album);

  // Whether a cover service may be asked at all: the archive's host is not
  // refused, or fanart's host is not refused, a project key is there and
  // fanart has not refused the keys as they are set now. Without one, a cover
  // search ends at once having asked nothing (not even the album questions
  // that only serve a cover): it cannot tell whether the album has a cover.
  bool asksForCovers();

  // Whether fanart refused the user's personal key as it is stored now (with
  // the project key as it is now). Such keys are not sent again: fanart is
  // not asked until another personal key is saved (or the key is removed),
  // and the archive answers alone.
  bool fanartKeyRefused();

  // Empties every remembered answer; requests in flight finish and serve
  // their waiters. Refused fanart keys stay refused.
  void forgetAnswers() override;

  // The single-flight key of a request, and the table (for tests and
  // diagnostics).
  static std::string fetchKey(const std::string& url, std::string_view accept);
  SharedAsks<AskedData>& sharedFetches() { return sharedFetches_; }

 private:
  // The class of one image download.
  struct ImageFetch {
    enum class Kind { hit, small, miss, failed };
    Kind kind = Kind::miss;
    std::optional<Result> result;  // for hit and small
    // A failure of a service that answered, with a body that is no readable
    // picture (an HTML page, an empty body, a broken image).
    bool damaged = false;

    static ImageFetch of(Kind kind) { return ImageFetch{kind, std::nullopt}; }
    static ImageFetch damagedAnswer() { return ImageFetch{Kind::failed, std::nullopt, true}; }
  };

  // No answer from the service: a rate limit or a server error.
  static bool isUnanswered(int status) { return status == 429 || status >= 500; }

  // --- requests (artwork_fetcher.cpp) ---
  // A request shared with concurrent callers of the same address and accept
  // text; a body over `maxBytes` fails it.
  std::optional<HttpResult> fetchData(const std::string& url, std::string_view accept,
                                      std::size_t maxBytes);
  std::optional<HttpResult> sendData(const std::string& url, std::string_view accept,
                                     std::size_t maxBytes);
  ImageFetch fetchImage(const std::string& url, Source source);
  // fetchImage, asked once more after 3 seconds when it got no answer and the
  // task is not cancelled.
  ImageFetch fetchImageTwice(const std::string& url, Source source);
  void logRequest(const std::string& url, const std::string& status);
  double now();

  // --- cover sources (artwork_fetcher_sources.cpp) ---
  // The keys fanart is asked with, trimmed; `personal` is empty without one.
  struct FanartKeys {
    std::string project;
    std::string personal;
    friend bool operator==(const FanartKeys&, const FanartKeys&) = default;
  };
  FanartKeys fanartKeys() const;
  bool refusesFanartKeys(const FanartKeys& keys);
  // Keeps the keys fanart refused (401 or 403) and logs the refusal, once.
  void noteFanartRefusal(const FanartKeys& keys);
  // Keys not yet judged are tried by one fanart request at a time.
  class FanartKeyTrial;
  ImageFetch fanartCover(const std::string& mbid);
  ImageFetch archiveCover(const std::string& mbid);
  std::optional<Result> biggerPrinting(const Result& small, const std::string& groupID,
                                       MusicBrainzAlbumBrowsing* releases);
  std::optional<Artwork> releaseFront(const std::string& releaseID, bool& unanswered);

  // --- cover choice (artwork_fetcher_covers.cpp) ---
  // A hit's cover, or a small one when small covers are acceptable.
  static std::optional<Result> usable(const ImageFetch& fetch, bool allowSmallCover);
  ImageFetch groupCover(const std::string& mbid, MusicBrainzAlbumBrowsing* releases);
  std::optional<Result> artworkForKeptAlbum(const Candidate& candidate, const std::string& album,
                                            const std::optional<std::string>& albumOwner,
                                            bool allowSmallCover,
                                            MusicBrainzAlbumBrowsing* releases);
  // The album of that name among its owner's albums: the album owner, or the
  // candidate's first artist when the owner is absent or Various Artists.
  // `failed` is set when a look-up threw.
  std::optional<AlbumRef> ownersAlbum(const Candidate& candidate, const std::string& album,
                                      const std::optional<std::string>& albumOwner,
                                      MusicBrainzAlbumBrowsing& releases, bool& failed);

  // --- vetting (artwork_fetcher_vetting.cpp) ---
  struct Vetting;
  std::optional<std::vector<std::string>> vettingReleaseIDs(Vetting& vetting,
                                                            const Candidate& candidate,
                                                            const std::optional<std::string>& owner,
                                                            MusicBrainzAlbumBrowsing* releases);
  void readPrintings(Vetting& vetting, const std::vector<std::string>& releaseIDs);

  // --- genre (artwork_fetcher_genre.cpp) ---
  std::optional<Bytes> songSearch(const std::string& url);
  std::optional<Bytes> storeSearch(const std::string& url);

  // Cache access under the lock. An entry without a value: asked, no cover.
  std::optional<std::optional<Result>> remembered(const std::string& key);
  void remember(const std::string& key, std::optional<Result> value);

  std::shared_ptr<UrlLoader> session_;
  std::string userAgent_;
  Settings settings_;
  Clock& clock_;

  std::mutex mutex_;
  std::map<std::string, std::optional<Result>> cache_;
  std::map<std::string, Bytes> songSearchCache_;
  std::deque<std::string> songSearchOrder_;
  std::size_t songSearchCacheLimit_ = 64;
  std::map<std::string, std::optional<std::string>> genreCache_;
  std::map<std::string, Result> smallCache_;
  // The standing of fanart's keys: the last keys it accepted, the last it
  // refused (never sent again) and the last whose trial got no answer, and
  // whether a request is trying keys not yet judged (fanartKeysJudged_ is
  // told when it ends).
  std::optional<FanartKeys> acceptedFanartKeys_;
  std::optional<FanartKeys> refusedFanartKeys_;
  std::optional<FanartKeys> unjudgedFanartKeys_;
  bool fanartKeysTried_ = false;
  std::condition_variable_any fanartKeysJudged_;

  SharedAsks<AskedData> sharedFetches_;
};

}  // namespace orv
