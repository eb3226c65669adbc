#pragma once

// Answers of the web service shaped after the real ones in the shared
// samples, for cases the samples do not show.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "client_rig.h"

namespace orv::test {

using Json = nlohmann::json;
using Reply = HttpTestServer::Reply;

// The release group and the artist of the real samples.
inline constexpr const char* kGroup = "a22417bc-7068-3caa-8572-52af24a486eb";   // Feast of Wire
inline constexpr const char* kArtist = "72c536dc-7137-4477-a521-567eeb840fa8";  // Bob Dylan
inline constexpr const char* kRecording = "9408b8ce-9b95-4fb0-ac70-595d054a15c6";

inline Json sharedJson(const std::string& name) {
  return Json::parse(sharedAnswer(name));
}

// A recording search answer listing recordings of those ids, all titled
// "Alone Again Or", and the total the service reports.
inline std::string searchAnswer(const std::vector<std::string>& ids, std::int64_t count) {
  Json recordings = Json::array();
  for (const std::string& id : ids) {
    recordings.push_back({{"id", id}, {"title", "Alone Again Or"}, {"score", 100}});
  }
  return Json{{"count", count}, {"offset", 0}, {"recordings", recordings}}.dump();
}

inline std::vector<std::string> numberedIDs(const std::string& prefix, int from, int to) {
  std::vector<std::string> ids;
  for (int i = from; i < to; ++i) ids.push_back(prefix + std::to_string(i));
  return ids;
}

// One page of an artist's album browse: the groups of the real sample,
// repeated with numbered ids until `listed` groups are on the page; the
// first `dropped` of them are unusable (no id, or a placeholder title).
inline std::string browsePage(int listed, int dropped, const std::string& prefix) {
  const Json sample = sharedJson("musicbrainz-ws2/releasegroup-browse.json");
  const Json& groups = sample["release-groups"];
  Json page = Json::array();
  for (int i = 0; i < listed; ++i) {
    Json group = groups[static_cast<std::size_t>(i) % groups.size()];
    group["id"] = prefix + std::to_string(i);
    if (i < dropped) {
      if (i % 2 == 0) {
        group.erase("id");
      } else {
        group["title"] = "[untitled]";
      }
    }
    page.push_back(group);
  }
  return Json{{"release-group-count", 650}, {"release-group-offset", 0}, {"release-groups", page}}
      .dump();
}

// A release browse holding one release with the real sample's media.
inline std::string tracklistAnswer() {
  Json release = sharedJson("musicbrainz-ws2/release-get.json");
  return Json{{"release-count", 1}, {"releases", Json::array({release})}}.dump();
}

// The track list request of kGroup.
inline constexpr const char* kTracklistTarget =
    "/ws/2/release?release-group=a22417bc-7068-3caa-8572-52af24a486eb&limit=1&inc=recordings&"
    "fmt=json";

// Every path answered with a real answer of its kind.
inline void routeRealAnswers(ClientRig& rig) {
  rig.server.route("/ws/2/recording",
                   Reply::ok(sharedAnswer("musicbrainz-ws2/recording-search.json")));
  rig.server.route("/ws/2/isrc/USA4C0409001",
                   Reply::ok(sharedAnswer("musicbrainz-ws2/recording-search.json")));
  rig.server.route(std::string("/ws/2/recording/") + kRecording,
                   Reply::ok(sharedAnswer("musicbrainz-ws2/recording-get.json")));
  rig.server.route("/ws/2/artist", Reply::ok(sharedAnswer("musicbrainz-ws2/artist-search.json")));
  rig.server.route("/ws/2/release-group",
                   Reply::ok(sharedAnswer("musicbrainz-ws2/releasegroup-browse.json")));
  rig.server.route(std::string("/ws/2/release-group/") + kGroup,
                   Reply::ok(sharedAnswer("musicbrainz-ws2/releasegroup-get.json")));
  rig.server.route("/ws/2/release", Reply::ok(sharedAnswer("musicbrainz-ws2/release-browse.json")));
  rig.server.route(kTracklistTarget, Reply::ok(tracklistAnswer()));
}

}  // namespace orv::test
