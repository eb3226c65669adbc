#pragma once

// What the artwork fetcher's tests share: the fetcher pointed at a loopback
// server for all three services, a fake clock for its pauses and its store
// pacing, a key folder, the spill cache in a private folder, and a scripted
// album browsing.

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "artwork/artwork_fetcher.h"
#include "cover_pictures.h"
#include "support/clock.h"
#include "support/settings_store.h"
#include "tagging/artwork_spill.h"
#include "testlib/http_test_server.h"
#include "testlib/scripted_music_database.h"
#include "testlib/temp_dir.h"
#include "web/curl_url_loader.h"
#include "web/network_reach.h"

namespace orv::test {

// Well-formed identifiers of release groups, releases and artists.
inline const std::string kGroup = "0f3c1c2d-4b5a-4c6d-8e7f-90a1b2c3d4e5";
inline const std::string kOtherGroup = "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d";
inline const std::string kRelease1 = "aaaaaaaa-0000-4000-8000-000000000001";
inline const std::string kRelease2 = "aaaaaaaa-0000-4000-8000-000000000002";
inline const std::string kRelease3 = "aaaaaaaa-0000-4000-8000-000000000003";
inline const std::string kArtist = "bbbbbbbb-0000-4000-8000-000000000001";

inline std::string frontPath(const std::string& group) {
  return "/release-group/" + group + "/front";
}
inline std::string releasePath(const std::string& release, int pixels) {
  return "/release/" + release + "/front-" + std::to_string(pixels);
}
inline std::string fanartPath(const std::string& group) {
  return "/v3/music/albums/" + group;
}

// The album browsing the cover look-ups ask: the shared scripted music
// database, with the three questions they ask scripted by name.
class CoverReleases {
 public:
  void fronts(const std::string& group, std::vector<std::string> ids) {
    db_.script<std::vector<std::string>>("releaseFrontIDs").on(group, std::move(ids));
  }
  void artist(const std::string& name, const std::string& id) {
    db_.script<std::optional<std::string>>("artistMBID").on(name, std::optional<std::string>(id));
  }
  void albums(const std::string& artistID, std::vector<AlbumRef> albums) {
    db_.script<std::vector<AlbumRef>>("albumReleaseGroups").on(artistID, std::move(albums));
  }
  // The question gets no answer.
  void failFronts(const std::string& group) {
    db_.script<std::vector<std::string>>("releaseFrontIDs").on(group, {OrvellionError::offline()});
  }
  void failArtist(const std::string& name) {
    db_.script<std::optional<std::string>>("artistMBID").on(name, {OrvellionError::offline()});
  }

  MusicBrainzAlbumBrowsing* browsing() { return &db_; }
  std::vector<std::string> calls() const { return db_.calls(); }

 private:
  ScriptedMusicDatabase db_;
};

// An album of the candidate's: a plain album unless told otherwise.
inline ReleaseGroupRef albumGroup(const std::string& id, const std::string& title,
                                  const std::string& date = "2001-05-01") {
  ReleaseGroupRef group;
  group.id = id;
  group.title = title;
  group.primaryType = "Album";
  group.date = date;
  group.firstReleaseDate = date;
  return group;
}

inline Candidate candidateOn(std::vector<ReleaseGroupRef> groups = {},
                             std::vector<std::string> artists = {"The Quiet Hours"}) {
  Candidate c;
  c.recordingID = "cccccccc-0000-4000-8000-000000000001";
  c.title = "Night Drive";
  c.artists = artists;
  c.artistCredit = artists.empty() ? std::nullopt : std::optional<std::string>(artists.front());
  c.releaseGroups = std::move(groups);
  return c;
}

class FetcherRig {
 public:
  explicit FetcherRig(std::size_t maxImageBytes = std::size_t{50} << 20)
      : userSettings(std::make_shared<InMemorySettingsStore>()) {
    // The project key comes from the rig's key folder only.
    unsetenv("FANART_API_KEY");
    ArtworkSpill::setCacheFolder(caches.path());
    CurlUrlLoader::Settings loader = ArtworkFetcher::sessionSettings();
    loader.allowLoopbackHttp = true;
    loader.requestTimeout = 5;
    loader.resourceTimeout = 10;
    session = std::make_shared<CurlUrlLoader>(loader);
    settings.services.fanartBaseURL = server.url("");
    settings.services.coverArtArchiveBaseURL = server.url("");
    settings.services.storeBaseURL = server.url("");
    settings.resourceFolder = resources.path();
    settings.userSettings = userSettings;
    settings.clock = &clock;
    settings.storeLimiter = RateLimiter::on(clock, 3.0);
    settings.maxImageBytes = maxImageBytes;
    settings.allowLoopbackHttp = true;
    rebuild();
  }
  ~FetcherRig() { ArtworkSpill::setCacheFolder(std::nullopt); }

  // A new fetcher with the current settings (and empty caches).
  void rebuild() {
    fetcher =
        std::make_unique<ArtworkFetcher>(session, "Orvellion/test (tests@example.org)", settings);
  }

  void setProjectKey(const std::string& key) { writeFile(resources.file("fanart-key"), key); }

  // Serves a picture at an archive path the way the archive does: a 307 to
  // the image host's download path, which sends on (302) to the storage node.
  void serveThroughArchive(const std::string& path, const std::string& picture) {
    const std::string item = "mbid-" + std::to_string(++archived_);
    const std::string download = "/download/" + item + "/" + item + "-2841_thumb.jpg";
    const std::string stored = "/ia800/items/" + item + "/" + item + "-2841_thumb.jpg";
    server.redirect(path, server.url(download), 307);
    server.redirect(download, server.url(stored), 302);
    servePicture(stored, picture);
  }

  // Serves a picture made by CoverPictures at `path`.
  void servePicture(const std::string& path, const std::string& picture) {
    server.route(path, pictureReply(picture));
  }
  static HttpTestServer::Reply pictureReply(const std::string& picture) {
    HttpTestServer::Reply reply =
        HttpTestServer::Reply::ok(std::string(CoverPictures::bytes(picture).view()));
    reply.contentType = picture.ends_with(".png") ? "image/png" : "image/jpeg";
    return reply;
  }

  // A fanart answer listing the given links (most liked first as given).
  static std::string fanartAnswer(const std::string& group, const std::vector<std::string>& links) {
    std::string covers;
    int likes = static_cast<int>(links.size()) + 1;
    for (const std::string& link : links) {
      if (!covers.empty()) covers += ",";
      covers += R"({"id":"1","url":")" + link + R"(","likes":")" + std::to_string(likes--) +
                R"(","lang":"en"})";
    }
    return R"({"name":"The Quiet Hours","mbid_id":")" + kArtist + R"(","albums":{")" + group +
           R"(":{"albumcover":[)" + covers + R"(],"cdart":[]}}})";
  }

  std::size_t requestsFor(const std::string& path) const { return server.requests(path).size(); }

  HttpTestServer server;
  FakeClock clock;
  TempDir resources;
  TempDir caches;
  std::shared_ptr<InMemorySettingsStore> userSettings;
  std::shared_ptr<CurlUrlLoader> session;
  ArtworkFetcher::Settings settings;
  std::unique_ptr<ArtworkFetcher> fetcher;

 private:
  int archived_ = 0;
};

// A per-file network record bound to the calling thread for the scope.
struct BoundRecord {
  std::shared_ptr<NetworkReach::Box> record = std::make_shared<NetworkReach::Box>();
  NetworkReach::Binding binding{record};
};

}  // namespace orv::test
