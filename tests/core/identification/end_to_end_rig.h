#pragma once

// What the end-to-end identification scenarios share: a real song file made
// with ffmpeg and tagged with mutagen, read back by the file tag engine and
// measured by the song-length engine; a scripted recogniser; and the real
// MusicBrainz client against a loopback server that answers exact requests
// with real answers of the web service (the shared samples) and answers
// shaped after them. Pacing waits and back-off sleeps run on a fake clock.

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/musicbrainz/client_rig.h"
#include "identification/hint_stages.h"
#include "identification/identification_service.h"
#include "musicbrainz/musicbrainz_client.h"
#include "recognition/song_length_engine.h"
#include "support/clock.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/http_test_server.h"
#include "testlib/scripted_recognizer.h"
#include "testlib/temp_dir.h"
#include "testlib/transport_rig.h"
#include "web/network_reach.h"
#include "web/rate_limiter.h"
#include "web/url_loader.h"

namespace orv::test {

using Json = nlohmann::json;

// Passes every GET on and keeps its URL: the client's attempts, also those
// that never reached a server.
class CountingLoader final : public UrlLoader {
 public:
  explicit CountingLoader(std::shared_ptr<UrlLoader> inner) : inner_(std::move(inner)) {}
  HttpResult get(const HttpRequest& request, std::stop_token stop) override {
    {
      std::lock_guard lock(mutex_);
      urls_.push_back(request.url);
    }
    return inner_->get(request, stop);
  }
  std::vector<std::string> urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
  }

 private:
  std::shared_ptr<UrlLoader> inner_;
  mutable std::mutex mutex_;
  std::vector<std::string> urls_;
};

// A recording of the real recording search sample, by id.
inline Json sampleRecording(const std::string& id) {
  const Json sample = Json::parse(sharedAnswer("musicbrainz-ws2/recording-search.json"));
  for (const Json& r : sample["recordings"]) {
    if (r["id"] == id) return r;
  }
  throw std::logic_error("no sample recording " + id);
}

// --- Answers shaped after the real ones.

inline Json credit(const std::string& name, const std::string& id) {
  return Json::array(
      {{{"name", name}, {"artist", {{"id", id}, {"name", name}, {"sort-name", name}}}}});
}

inline Json releaseGroup(const std::string& id, const std::string& title,
                         const std::string& primary, std::vector<std::string> secondary = {}) {
  Json g = {{"id", id}, {"title", title}, {"primary-type", primary}};
  if (!secondary.empty()) g["secondary-types"] = secondary;
  return g;
}

// A release as a search hit lists it: the song is track `track` of `tracks`
// on medium `disc` of `discs`.
inline Json release(const std::string& id, const std::string& title, const std::string& date,
                    const Json& group, const Json& artistCredit, int disc, int discs, int track,
                    int tracks, std::int64_t length) {
  return {{"id", id},
          {"count", discs},
          {"title", title},
          {"status", "Official"},
          {"artist-credit", artistCredit},
          {"release-group", group},
          {"date", date},
          {"country", "XW"},
          {"track-count", tracks},
          {"media", Json::array({{{"position", disc},
                                  {"format", "CD"},
                                  {"track", Json::array({{{"id", id + "-track"},
                                                          {"number", std::to_string(track)},
                                                          {"title", "-"},
                                                          {"length", length}}})},
                                  {"track-count", tracks},
                                  {"track-offset", track - 1}}})}};
}

// A recording as a search hit lists it, on these releases.
inline Json recording(const std::string& id, const std::string& title, const Json& artistCredit,
                      std::int64_t length, const std::string& firstReleaseDate, Json releases) {
  return {{"id", id},
          {"score", 100},
          {"title", title},
          {"length", length},
          {"video", nullptr},
          {"artist-credit", artistCredit},
          {"first-release-date", firstReleaseDate},
          {"releases", std::move(releases)}};
}

// A recording search answer listing these recordings, shaped like the real one.
inline std::string searchAnswer(const std::vector<Json>& recordings) {
  return Json{{"created", "2025-10-12T09:14:45.146Z"},
              {"count", recordings.size()},
              {"offset", 0},
              {"recordings", recordings}}
      .dump();
}

// A recording look-up answer made from a search hit, as the service gives it
// with releases and release groups: no score, and each release group with the
// first release date given for it (else the earliest date of its releases).
inline std::string lookupAnswer(Json recording,
                                const std::map<std::string, std::string>& firstDates = {}) {
  recording.erase("score");
  std::map<std::string, std::string> earliest = firstDates;
  for (const Json& release : recording["releases"]) {
    const std::string group = release["release-group"]["id"];
    const std::string date = release.value("date", "");
    if (firstDates.contains(group) || date.empty()) continue;
    if (!earliest.contains(group) || date < earliest[group]) earliest[group] = date;
  }
  for (Json& release : recording["releases"]) {
    Json& group = release["release-group"];
    group["first-release-date"] = earliest[group["id"].get<std::string>()];
  }
  return recording.dump();
}

struct EndToEndRig {
  // `reachable` false points the client at a loopback port where nothing
  // listens.
  explicit EndToEndRig(bool reachable = true) {
    loader = std::make_shared<CountingLoader>(
        std::make_shared<CurlUrlLoader>(TransportRig::loaderSettings()));
    limiter = RateLimiter::on(clock, 1.0);
    MusicBrainzClient::Settings settings;
    settings.service.baseURL =
        reachable ? server.url("") : "http://127.0.0.1:" + std::to_string(closedLoopbackPort());
    settings.service.contact = "tests@example.org";
    client = std::make_shared<MusicBrainzClient>(
        loader, limiter, settings, [this] { return clock.now(); },
        [this](double seconds) { clock.sleepFor(seconds, TaskContext::currentStopToken()); });
    service.musicBrainzSearch = client;
    service.shazam = recognizer;
  }

  // A song of `seconds` of tone at `name` in the work folder, with these ID3
  // text frames ({"TIT2", "Title"}, ...); answers its path.
  std::string song(const std::string& name, double seconds,
                   const std::vector<std::pair<std::string, std::string>>& frames) {
    const std::string path = dir.file(name);
    if (!makeTone(path, seconds)) throw std::runtime_error("ffmpeg could not make " + name);
    if (!frames.empty() && !setID3Frames(path, frames)) {
      throw std::runtime_error("mutagen could not tag " + name);
    }
    return path;
  }

  // The file's length as the identification measures it, and its window.
  double length(const std::string& path) const {
    return SongLengthEngine().fingerprint(path).duration;
  }
  std::optional<LengthRange> window(const std::string& path) const {
    return HintStages::searchWindow(length(path));
  }

  // Identifies the file with the tags read from it, inside a fresh per-file
  // network record.
  IdentificationService::ReviewRow identify(const std::string& path) {
    current = FileTagEngine().read(path);
    NetworkReach::Binding bound(reach);
    return service.identify(path, current);
  }

  // --- The requests of the client, as targets (path and query) to route.
  std::string target(const std::string& url) const { return url.substr(server.url("").size()); }
  std::string search(const std::string& query, std::int64_t limit = 100) const {
    return target(client->requests().recordingSearchURL(query, limit));
  }
  std::string lookup(const std::string& id) const {
    return target(client->requests().recordingLookupURL(id));
  }
  std::string isrc(const std::string& code) const {
    return target(client->requests().isrcURL(code));
  }
  std::string inGroup(const std::string& groupID, const std::string& title,
                      const std::optional<LengthRange>& range) const {
    return target(client->requests().onReleaseGroupQueryURL(groupID, title, range, 100));
  }
  // The length clause of a query for the range.
  static std::string lengths(const std::optional<LengthRange>& range) {
    return MusicBrainzRequest::lengthClause(range);
  }

  std::vector<std::string> asked() const {
    std::vector<std::string> targets;
    for (const auto& request : server.requests()) targets.push_back(request.target);
    return targets;
  }

  TempDir dir;
  HttpTestServer server;
  FakeClock clock{700000000.0};
  std::shared_ptr<CountingLoader> loader;
  std::shared_ptr<RateLimiter> limiter;
  std::shared_ptr<MusicBrainzClient> client;
  std::shared_ptr<ScriptedRecognizer> recognizer = std::make_shared<ScriptedRecognizer>();
  IdentificationService service;
  std::shared_ptr<NetworkReach::Box> reach = std::make_shared<NetworkReach::Box>();
  TagSet current;
};

}  // namespace orv::test
