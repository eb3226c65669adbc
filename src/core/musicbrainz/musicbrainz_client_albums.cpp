// Album browsing: an artist's albums, a group's track titles and release
// fronts, album names, and which albums hold a song.

#include "musicbrainz/musicbrainz_client.h"
#include "musicbrainz/musicbrainz_response.h"
#include "support/text.h"
#include "textkeys/album_keys.h"

namespace orv {

namespace {

// The browse's page size, and the last offset asked: at most six pages.
constexpr std::int64_t kBrowsePage = 100;
constexpr std::int64_t kLastBrowseOffset = 500;

}  // namespace

std::vector<AlbumRef> MusicBrainzClient::albumReleaseGroups(const std::string& artistMBID) {
  return answer(&Memo::albumCache, artistMBID, [&] {
    Fresh<std::vector<AlbumRef>> albums;
    for (std::int64_t offset = 0;; offset += kBrowsePage) {
      const Bytes body = fetch(request_.albumBrowseURL(artistMBID, offset));
      auto page = MusicBrainzResponse::readAlbumPage(body.view());
      // A garbled page ends the browse with what was read; the list is
      // returned but not remembered, so a later call browses again.
      if (page.unreadable) albums.keep = false;
      for (AlbumRef& album : page.answer.albums) albums.value.push_back(std::move(album));
      // Another page follows a full one: full as the service listed it, not
      // as many as were kept, or groups dropped as unusable would end the
      // browse early.
      const bool full = page.answer.listed >= static_cast<std::size_t>(kBrowsePage);
      if (!full || offset >= kLastBrowseOffset) break;
    }
    return albums;
  });
}

std::vector<std::string> MusicBrainzClient::releaseTrackTitles(
    const std::string& releaseGroupMBID) {
  return answer(&Memo::tracklistCache, releaseGroupMBID, [&] {
    const Bytes body = fetch(request_.releaseTracklistURL(releaseGroupMBID));
    auto reading = MusicBrainzResponse::readReleaseTrackTitles(body.view());
    return Fresh<std::vector<std::string>>{std::move(reading.answer), !reading.unreadable};
  });
}

std::vector<std::string> MusicBrainzClient::releaseFrontIDs(const std::string& releaseGroupMBID) {
  return answer(&Memo::releaseFrontCache, releaseGroupMBID, [&] {
    const Bytes body = fetch(request_.releaseFrontsURL(releaseGroupMBID));
    auto reading = MusicBrainzResponse::readReleaseFrontIDs(body.view());
    return Fresh<std::vector<std::string>>{std::move(reading.answer), !reading.unreadable};
  });
}

bool MusicBrainzClient::albumNameKnown(const std::string& name) {
  return answer(&Memo::albumNamesKnown, text::lowercased(name), [&] {
    const Bytes body = fetch(request_.releaseGroupNameQueryURL(name, 25));
    const std::vector<std::string> titles =
        MusicBrainzResponse::decodeReleaseGroupTitles(body.view());
    const std::string wanted = AlbumKeys::albumTitleKey(name);
    bool known = false;
    if (!wanted.empty()) {
      for (const std::string& title : titles) {
        if (AlbumKeys::albumTitleKey(title) == wanted) {
          known = true;
          break;
        }
      }
    }
    return Fresh<bool>{known};
  });
}

std::optional<std::set<std::string>> MusicBrainzClient::albumsHoldingSong(
    const std::vector<std::string>& titles, const std::vector<std::string>& among,
    const std::string& artistMBID) {
  std::optional<std::string> url;
  {
    // Counting and raising the count happen under one lock, so two
    // overlapping calls for one artist never read the same count.
    std::lock_guard lock(mutex_);
    std::size_t unlisted = 0;
    for (const std::string& id : among) unlisted += memo_.tracklistCache.count(id) == 0 ? 1 : 0;
    auto counted = memo_.albumSongSearches.find(artistMBID);
    const std::int64_t made = counted == memo_.albumSongSearches.end() ? 0 : counted->second;
    // Another search only pays while the unlisted groups outnumber the
    // searches made by at least two.
    if (made + 1 >= static_cast<std::int64_t>(unlisted)) return std::nullopt;
    url = request_.albumSongQueryURL(titles, among);
    if (!url) return std::nullopt;
    // Counted before the GET: a search that then fails still counts.
    memo_.albumSongSearches[artistMBID] = made + 1;
  }
  const Bytes body = fetch(*url);
  std::set<std::string> asked;
  for (const std::string& id : among) asked.insert(text::lowercased(text::trim(id)));
  return MusicBrainzResponse::decodeSongAlbumIDs(body.view(), asked);
}

}  // namespace orv
