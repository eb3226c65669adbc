/*
 * Builds the request addresses for two cover services and turns the JSON answer of one of them
 * into a ranked list of image links. The base addresses come from the settings through
 * CoverServices::from; the address builders check the identifier and the base before joining them
 * and give nothing when either fails. An answer goes through readFanartAlbumCovers, which walks
 * down the JSON one level at a time, filters the links with isCoverAddress and orders what is left
 * by likesOf. The functions share no state, so they need no order of calls.
 */
#include "artwork/cover_requests.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "musicbrainz/musicbrainz_urls.h"
#include "support/numbers.h"
#include "support/text.h"
#include "web/web_address.h"

namespace orv {

CoverServices CoverServices::from(const SettingsStore& settings) {
  CoverServices services;
  // Leaves `into` alone when the setting is missing or blank, so the default from the member's
  // initialiser stands.
  auto take = [&](const char* key, std::string& into) {
    if (auto value = text::trimmedNonEmpty(settings.string(key))) into = *value;
  };
  take(fanartSetting, services.fanartBaseURL);
  take(coverArtArchiveSetting, services.coverArtArchiveBaseURL);
  take(storeSetting, services.storeBaseURL);
  return services;
}

}  // namespace orv

namespace orv::ArtworkSource {
namespace {

using Json = nlohmann::json;

std::string withoutTrailingSlashes(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Plain range tests hold for negative char values too, which std::isxdigit must not be given.
bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An absolute address whose scheme is exactly "https" (or "http" to this
// computer, when allowed), with a host and nothing an address cannot hold
// (blanks, controls, quotes, angle brackets).
bool isCoverAddress(std::string_view text, bool allowLoopbackHttp) {
  const bool secure = text.starts_with("https://");
  if (!secure && !(allowLoopbackHttp && text.starts_with("http://"))) return false;
  const std::string_view rest = text.substr(secure ? 8 : 7);
  // Without a path, query or fragment, find_first_of gives npos and the whole rest is taken. The
  // piece may include a port; it serves only for the test that something stands there.
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty()) return false;
  if (!secure) {
    const auto parts = WebAddress::schemeAndHost(std::string(text));
    if (!parts || !WebAddress::isLoopbackHost(parts->host)) return false;
  }
  for (char ch : text) {
    // Where char is signed, a byte above 0x7F would be negative and fail the test for controls.
    // The cast keeps such bytes, as in UTF-8 text, acceptable.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return false;
    if (std::string_view("\"<>\\^`{|}").find(ch) != std::string_view::npos) return false;
  }
  return true;
}

// The "likes" of a cover: a decimal text or a whole JSON number, else 0.
std::int64_t likesOf(const Json& cover) {
  auto found = cover.find("likes");
  if (found == cover.end()) return 0;
  if (found->is_string()) {
    if (auto value = numbers::parseInt(found->get_ref<const std::string&>())) return *value;
    return 0;
  }
  if (found->is_number_integer()) {
    if (found->is_number_unsigned()) {
      // The parser stores whole numbers without a minus sign as unsigned, so a usual count such as
      // 12 comes this way and only negative ones reach the signed read below. A value past the
      // signed range counts as 0 instead of wrapping to a negative one.
      const auto value = found->get<std::uint64_t>();
      if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return 0;
      return static_cast<std::int64_t>(value);
    }
    return found->get<std::int64_t>();
  }
  if (found->is_number_float()) {
    const double value = found->get<double>();
    // Both bounds are 2^63 in size. The lower one fits in the result type and the upper one does
    // not, hence >= and <; converting a double outside that range is undefined. 12.0 gives 12,
    // while 12.5 gives 0.
    if (std::isfinite(value) && value == std::floor(value) && value >= -9.2233720368547758e18 &&
        value < 9.2233720368547758e18) {
      return static_cast<std::int64_t>(value);
    }
  }
  return 0;
}

}  // namespace

bool isWellFormedMBID(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    // The hyphens follow 8, 4, 4 and 4 digits: 8, then 8+1+4 = 13, then 18 and 23. Twelve more
    // digits end the text at 36 characters.
    const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphenPlace ? id[i] != '-' : !isHexDigit(id[i])) return false;
  }
  return true;
}

std::optional<std::string> coverArtArchiveFrontURL(const CoverServices& services,
                                                   std::string_view releaseGroupMBID) {
  const std::string id = text::trim(releaseGroupMBID);
  if (!isWellFormedMBID(id) || WebAddress::refused(services.coverArtArchiveBaseURL)) {
    return std::nullopt;
  }
  return withoutTrailingSlashes(services.coverArtArchiveBaseURL) + "/release-group/" + id +
         "/front";
}

std::optional<std::string> coverArtArchiveReleaseFrontURL(const CoverServices& services,
                                                          std::string_view releaseMBID,
                                                          int pixels) {
  if (!isWellFormedMBID(releaseMBID) || WebAddress::refused(services.coverArtArchiveBaseURL)) {
    return std::nullopt;
  }
  return withoutTrailingSlashes(services.coverArtArchiveBaseURL) + "/release/" +
         std::string(releaseMBID) + "/front-" + numbers::format(std::int64_t{pixels});
}

std::optional<std::string> fanartAlbumURL(const CoverServices& services,
                                          std::string_view releaseGroupMBID,
                                          std::string_view apiKey, std::string_view clientKey) {
  const std::string id = text::lowercased(text::trim(releaseGroupMBID));
  const std::string project = text::trim(apiKey);
  const std::string personal = text::trim(clientKey);
  if (id.empty() || project.empty() || WebAddress::refused(services.fanartBaseURL)) {
    return std::nullopt;
  }
  // Looser than isWellFormedMBID: only the characters are tested, not the length or the places of
  // the hyphens, so "ab-12" passes. No slash, question mark or percent sign gets through, which
  // keeps the id a single path segment.
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return std::nullopt;
  }
  MusicBrainzRequest::QueryItems query{{"api_key", project}};
  if (!personal.empty()) query.emplace_back("client_key", personal);
  return MusicBrainzRequest::withQuery(
      withoutTrailingSlashes(services.fanartBaseURL) + "/v3/music/albums/" + id, query);
}

std::optional<std::vector<std::string>> readFanartAlbumCovers(const Bytes& data,
                                                              std::string_view releaseGroupMBID,
                                                              bool allowLoopbackHttp) {
  // The last argument turns exceptions off, so bad bytes give a discarded value. This is the one
  // case that returns nullopt; each later mismatch returns `none`, which tells the caller that the
  // service did answer.
  const Json root = Json::parse(data.begin(), data.end(), nullptr, false);
  if (root.is_discarded()) return std::nullopt;
  std::vector<std::string> none;
  if (!root.is_object()) return none;
  auto albums = root.find("albums");
  if (albums == root.end() || !albums->is_object()) return none;
  // Only the wanted id is lower-cased; the keys of the answer are compared as they stand.
  auto album = albums->find(text::lowercased(releaseGroupMBID));
  if (album == albums->end() || !album->is_object()) return none;
  auto covers = album->find("albumcover");
  if (covers == album->end() || !covers->is_array()) return none;
  // One element that is not an object rejects the whole list, whereas an object without a usable
  // "url" is merely skipped in the loop below.
  if (!std::all_of(covers->begin(), covers->end(), [](const Json& c) { return c.is_object(); })) {
    return none;
  }

  struct Entry {
    std::int64_t likes;
    std::string url;
  };
  std::vector<Entry> entries;
  for (const Json& cover : *covers) {
    auto url = cover.find("url");
    if (url == cover.end() || !url->is_string()) continue;
    const auto& address = url->get_ref<const std::string&>();
    if (!isCoverAddress(address, allowLoopbackHttp)) continue;
    entries.push_back({likesOf(cover), address});
  }
  // The sort must be stable to keep the answer's order among equals: likes of 3, 7 and 3 give the
  // second, first and third entry.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.likes > b.likes; });
  std::vector<std::string> addresses;
  addresses.reserve(entries.size());
  for (auto& entry : entries) addresses.push_back(std::move(entry.url));
  return addresses;
}

std::vector<std::string> decodeFanartAlbumCovers(const Bytes& data,
                                                 std::string_view releaseGroupMBID) {
  // Callers of this form cannot tell a damaged answer from one without covers, and plain http
  // links are left out because the loopback argument keeps its default of false.
  return readFanartAlbumCovers(data, releaseGroupMBID).value_or(std::vector<std::string>{});
}

}  // namespace orv::ArtworkSource
