/*
 * Walks the recordings once, adding song rows as it goes while album facts gather in a map keyed
 * by release group id. Albums are added only at the end, because later recordings can still raise
 * their counts or move their dates. Aliases gather in a set for the same pass, so a pair seen on
 * many recordings gives one name row. The small readers at the top turn absent or null texts into
 * empty ones, which the date and status rules rely on.
 */
#include "testlib/catalogue_from_answers.h"

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "support/numbers.h"

namespace orv::test {
namespace {

using Json = nlohmann::json;

// Missing, null and non-string values all read as "", so callers need one test for "unknown".
std::string textOf(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The credit as written: names with their join phrases.
std::string creditOf(const Json& credit) {
  std::string out;
  for (const Json& part : credit) out += textOf(part, "name") + textOf(part, "joinphrase");
  return out;
}

// The primary type's letter comes first, then the secondary ones in the order of the answer: an
// Album with Compilation and Live gives "ACL". Other types add nothing.
std::string flagsOf(const Json& group) {
  const std::string primary = textOf(group, "primary-type");
  std::string flags = primary == "Album"    ? "A"
                      : primary == "EP"     ? "E"
                      : primary == "Single" ? "S"
                                            : "";
  for (const Json& secondary : group.value("secondary-types", Json::array())) {
    const std::string type = secondary.get<std::string>();
    if (type == "Compilation") flags += "C";
    if (type == "DJ-mix") flags += "M";
    if (type == "Live") flags += "L";
    if (type == "Soundtrack") flags += "O";
  }
  return flags;
}

// The position of the recording on a release: "disc-track" on a release of
// several media, the track number otherwise.
std::string positionOn(const Json& release) {
  // Only the first medium listed and its first track are read. With a count of 2, position 2 and
  // number "5" the result is "2-5"; without a listed track it is empty.
  const Json media = release.value("media", Json::array());
  if (media.empty() || media[0].value("track", Json::array()).empty()) return "";
  const std::string number = textOf(media[0]["track"][0], "number");
  if (release.value("count", 1) > 1) {
    return numbers::format(static_cast<std::int64_t>(media[0].value("position", 1))) + "-" + number;
  }
  return number;
}

// Earlier dates first, an undated one last.
bool earlier(const std::string& a, const std::string& b) {
  // Text order suits year-first dates, and "2003" sorts before "2003-02-18". Equal dates are not
  // earlier, so callers keep the one they had.
  if (a.empty() != b.empty()) return !a.empty();
  return a < b;
}

// The ids already counted are kept beside the album, since one release can carry several of the
// recordings.
struct AlbumSeen {
  CatalogueAlbum album;
  std::set<std::string> releases;
};

}  // namespace

CatalogueFolder catalogueFromRecordings(const std::vector<Json>& recordings) {
  CatalogueFolder catalogue;
  std::map<std::string, AlbumSeen> albums;
  std::set<std::pair<std::string, std::string>> aliases;
  for (const Json& recording : recordings) {
    const std::string title = textOf(recording, "title");
    const std::string credit = creditOf(recording["artist-credit"]);
    std::vector<std::int64_t> lengths;
    if (recording.contains("length") && recording["length"].is_number()) {
      // Milliseconds to whole seconds, rounded: 204400 gives 204 and 204500 gives 205.
      lengths.push_back(std::llround(recording["length"].get<double>() / 1000.0));
    }
    // The releases that carry the recording, by group.
    std::map<std::string, std::vector<const Json*>> byGroup;
    static const Json none = Json::array();
    // Both choices are existing objects, so this refers to the recording's own array without a
    // copy, and the pointers kept in byGroup stay valid.
    const Json& releasesOfRecording = recording.contains("releases") ? recording["releases"] : none;
    for (const Json& release : releasesOfRecording) {
      const Json& group = release["release-group"];
      const std::string id = textOf(group, "id");
      byGroup[id].push_back(&release);
      auto [entry, isNew] = albums.try_emplace(id);
      AlbumSeen& seen = entry->second;
      // A CatalogueAlbum starts with one release by default; counting has to start from zero.
      if (isNew) seen.album.releases = 0;
      CatalogueAlbum& album = seen.album;
      album.group = id;
      album.title = textOf(group, "title");
      album.flags = flagsOf(group);
      const std::string albumCredit = creditOf(release.value("artist-credit", Json::array()));
      // The first credit found stays; a release without one borrows the recording's.
      if (album.credit.empty()) album.credit = albumCredit.empty() ? credit : albumCredit;
      album.various = album.credit == "Various Artists";
      const std::string first = textOf(group, "first-release-date");
      const std::string date = textOf(release, "date");
      // The group's own first date overrides; otherwise the earliest release date seen so far is
      // kept.
      if (!first.empty()) {
        album.date = first;
      } else if (earlier(date, album.date)) {
        album.date = date;
      }
      // True only for an id not seen before in this group.
      if (seen.releases.insert(textOf(release, "id")).second) {
        ++album.releases;
        const std::string status = textOf(release, "status");
        if (status == "Promotion") ++album.promo;
        // A missing status counts as unofficial too.
        if (status != "Official" && status != "Promotion") ++album.unofficial;
      }
    }
    for (const auto& [group, releases] : byGroup) {
      const Json* main = releases.front();
      // Finds the earliest release, which supplies position and date; on a tie the first listed
      // stays.
      for (const Json* release : releases) {
        if (earlier(textOf(*release, "date"), textOf(*main, "date"))) main = release;
      }
      // A duet gets a row under each artist's name, both showing the joint credit. A recording
      // without releases never gets here, so it adds neither songs nor aliases.
      for (const Json& part : recording["artist-credit"]) {
        const Json& artist = part["artist"];
        catalogue.song({.artist = textOf(artist, "name"),
                        .title = title,
                        .group = group,
                        .position = positionOn(*main),
                        .lengths = lengths,
                        .releases = static_cast<std::int64_t>(releases.size()),
                        .date = textOf(*main, "date"),
                        .credit = credit});
        for (const Json& alias : artist.value("aliases", Json::array())) {
          aliases.emplace(textOf(alias, "name"), textOf(artist, "name"));
        }
      }
    }
  }
  for (const auto& [id, seen] : albums) catalogue.album(seen.album);
  for (const auto& [variant, canonical] : aliases) catalogue.alias(variant, canonical);
  return catalogue;
}

}  // namespace orv::test
