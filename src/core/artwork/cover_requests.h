#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/bytes.h"
#include "support/settings_store.h"

namespace orv {

// Where the cover and store services are: each a scheme and host (and port),
// no path. Settings, so that tests can point them at a local server. A host
// on plain http to another computer is refused: no address is made for it,
// so it is never asked (plain http is for this computer's own address).
struct CoverServices {
  std::string fanartBaseURL = "https://webservice.fanart.tv";
  std::string coverArtArchiveBaseURL = "https://coverartarchive.org";
  std::string storeBaseURL = "https://itunes.apple.com";

  // The setting names that override the defaults above.
  static constexpr const char* fanartSetting = "OrvellionFanartBaseURL";
  static constexpr const char* coverArtArchiveSetting = "OrvellionCoverArtArchiveBaseURL";
  static constexpr const char* storeSetting = "OrvellionStoreBaseURL";

  // The defaults, with every setting that is present and not blank in its place.
  static CoverServices from(const SettingsStore& settings);
};

}  // namespace orv

// The request addresses of the Cover Art Archive and the fanart cover service,
// and the reading of fanart's answer.
namespace orv::ArtworkSource {

// Eight, four, four, four and twelve hexadecimal digits (either case) joined
// by hyphens: the only identifiers that go into an archive path, so that no
// path segment or query can be slipped in.
bool isWellFormedMBID(std::string_view id);

// The archive's front of a release group: base + "/release-group/" + the
// trimmed id (its case kept) + "/front". Absent unless the trimmed id is a
// well-formed MBID, and when the archive's host is refused.
std::optional<std::string> coverArtArchiveFrontURL(const CoverServices& services,
                                                   std::string_view releaseGroupMBID);

// The archive's front of one release at 250 or 1200 pixels: base +
// "/release/" + id + "/front-250" (or "/front-1200"). Absent unless the id, as
// given, is a well-formed MBID, and when the archive's host is refused.
std::optional<std::string> coverArtArchiveReleaseFrontURL(const CoverServices& services,
                                                          std::string_view releaseMBID, int pixels);

// Fanart's album covers of a release group: base + "/v3/music/albums/" + the
// trimmed, lower-cased id, with "api_key" = the trimmed project key and, when
// the trimmed personal key is not blank, "client_key" = it. Absent when the id
// is blank or holds anything but "0123456789abcdef-", the project key is
// blank, or fanart's host is refused. The address carries the keys: write it
// nowhere but in the request (addressWithoutQuery of web/url_loader.h gives
// the form to write).
std::optional<std::string> fanartAlbumURL(const CoverServices& services,
                                          std::string_view releaseGroupMBID,
                                          std::string_view apiKey, std::string_view clientKey);

// The cover addresses of fanart's answer for the release group (the id
// lower-cased, not trimmed): the "url" of every entry of
// albums/<id>/albumcover that is an https address, most "likes" first, equal
// likes in answer order. Empty when the JSON has another shape; absent when
// the bytes are no JSON at all (a damaged answer, which is no answer). With
// `allowLoopbackHttp`, plain http links to this computer count too (a local
// mirror or test server).
std::optional<std::vector<std::string>> readFanartAlbumCovers(const Bytes& data,
                                                              std::string_view releaseGroupMBID,
                                                              bool allowLoopbackHttp = false);

// readFanartAlbumCovers, with bytes that are no JSON giving the empty list.
std::vector<std::string> decodeFanartAlbumCovers(const Bytes& data,
                                                 std::string_view releaseGroupMBID);

}  // namespace orv::ArtworkSource
