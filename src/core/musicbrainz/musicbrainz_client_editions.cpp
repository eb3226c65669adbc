// Questions about one song inside one release group: the group's first date,
// the song's editions, its track place and the tracks that carry its title.
// All but the first date read one group-scoped recording search, whose recent
// bodies are kept so that equal searches make one request.

#include <algorithm>

#include "musicbrainz/album_track_place.h"
#include "musicbrainz/musicbrainz_client.h"
#include "musicbrainz/musicbrainz_response.h"
#include "support/orvellion_error.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv {

namespace {

constexpr std::size_t kRecentAlbumSearches = 16;
constexpr std::int64_t kSongSearchLimit = 100;

}  // namespace

std::optional<MusicBrainzClient::GroupFirstDate> MusicBrainzClient::firstReleaseDateLookup(
    const std::string& releaseGroupMBID) {
  const std::string key = "rgfirst:" + text::lowercased(releaseGroupMBID);
  // A group the service does not know is remembered as such: every later
  // call gives the same answer as the first.
  return answer(&Memo::firstDates, key, [&] {
    HttpResult result = get(request_.releaseGroupLookupURL(releaseGroupMBID));
    const int status = result.response.status;
    if (status == 404) return Fresh<std::optional<GroupFirstDate>>{std::nullopt};
    if (status < 200 || status > 299) failStatus(status);
    return Fresh<std::optional<GroupFirstDate>>{
        GroupFirstDate{MusicBrainzResponse::decodeFirstReleaseDate(result.body.view())}};
  });
}

std::optional<std::string> MusicBrainzClient::firstReleaseDate(
    const std::string& releaseGroupMBID) {
  std::optional<GroupFirstDate> group = firstReleaseDateLookup(releaseGroupMBID);
  if (!group) return std::nullopt;
  return group->date;
}

Bytes MusicBrainzClient::albumSearch(const std::string& url) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& [asked, body] : memo_.albumSearches) {
      if (asked == url) return body;
    }
  }
  Bytes body = fetch(url);
  // The entries outlive the body among the recent ones, so that a later
  // question about the same song and album (a pick's, after many songs) is
  // answered without asking again.
  std::optional<std::vector<AlbumTrackNumbers::Entry>> entries;
  try {
    entries = MusicBrainzResponse::decodeTrackPlaces(body.view());
  } catch (const OrvellionError&) {
    // The caller's decoder reports the body.
  }
  std::lock_guard lock(mutex_);
  if (entries) memo_.albumEntries[url] = std::move(*entries);
  auto& recent = memo_.albumSearches;
  if (recent.size() >= kRecentAlbumSearches) recent.erase(recent.begin());
  recent.emplace_back(url, body);
  return body;
}

void MusicBrainzClient::forgetAlbumSearch(const std::string& url) {
  std::lock_guard lock(mutex_);
  std::erase_if(memo_.albumSearches, [&](const auto& pair) { return pair.first == url; });
}

// Decodes a group-scoped search body; a body that does not decode fails the
// question and leaves the recent bodies, so that the next equal search asks
// the service again instead of failing from memory.
template <class Decode>
auto MusicBrainzClient::decodeAlbumSearch(const std::string& url, Decode&& decode) {
  const Bytes body = albumSearch(url);
  try {
    return decode(body.view());
  } catch (const OrvellionError&) {
    forgetAlbumSearch(url);
    throw;
  }
}

std::string MusicBrainzClient::songSearchURL(const std::string& releaseGroupMBID,
                                             const std::string& title,
                                             std::optional<double> fileDuration) const {
  return request_.onReleaseGroupQueryURL(releaseGroupMBID, cleanedTitle(title),
                                         songWindow(fileDuration), kSongSearchLimit);
}

std::optional<AlbumEditions> MusicBrainzClient::songEditions(
    const std::string& releaseGroupID, const std::string& title,
    const std::optional<LengthRange>& lengthRange) {
  const std::optional<GroupFirstDate> group = firstReleaseDateLookup(releaseGroupID);
  if (!group) return std::nullopt;
  const std::string url =
      request_.onReleaseGroupQueryURL(releaseGroupID, title, lengthRange, kSongSearchLimit);
  auto dates = decodeAlbumSearch(url, [&](std::string_view body) {
    return MusicBrainzResponse::decodeEditionDates(body, releaseGroupID, title);
  });
  return AlbumEditions{group->date, std::move(dates)};
}

std::optional<AlbumTrackPlace> MusicBrainzClient::albumTrackPlace(
    const std::string& releaseGroupMBID, const std::string& recordingID, const std::string& title,
    std::optional<double> fileDuration) {
  const std::string key = text::lowercased(releaseGroupMBID) + "|" + text::lowercased(recordingID) +
                          "|" + CandidateSelection::norm(title) + "|" +
                          MusicBrainzRequest::lengthClause(songWindow(fileDuration));
  return answer(&Memo::trackPlaces, key, [&] {
    const auto entries = albumEntries(songSearchURL(releaseGroupMBID, title, fileDuration));
    return Fresh<std::optional<AlbumTrackPlace>>{
        AlbumTrackNumbers::place(entries, releaseGroupMBID, recordingID, title, fileDuration)};
  });
}

std::optional<AlbumTrackPlace> MusicBrainzClient::songTrackPlace(
    const std::string& releaseGroupMBID, const std::string& recordingID, const std::string& title,
    std::optional<double> fileDuration) {
  return albumTrackPlace(releaseGroupMBID, recordingID, title, fileDuration);
}

std::vector<AlbumTrackNumbers::Entry> MusicBrainzClient::albumEditions(
    const std::string& releaseGroupMBID, const std::string& title,
    std::optional<double> fileDuration) {
  return albumEntries(songSearchURL(releaseGroupMBID, title, fileDuration));
}

std::vector<AlbumTrackNumbers::Entry> MusicBrainzClient::albumEntries(const std::string& url) {
  if (auto remembered = recall(&Memo::albumEntries, url)) return std::move(*remembered);
  return decodeAlbumSearch(url, &MusicBrainzResponse::decodeTrackPlaces);
}

}  // namespace orv
