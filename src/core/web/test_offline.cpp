/*
 * Decides whether the bound song's cover look-up times out by searching an empty set, and makes a
 * NoInternet load fail by throwing the offline error.
 */
#include "web/test_offline.h"

#include "web/url_error.h"

namespace orv::TestOffline {

const TaskLocal<std::string> song;

const std::set<std::string>& coverTimeoutSongs() {
  static const std::set<std::string> none;
  return none;
}

bool coverTimesOut() {
  const auto name = song.get();
  return name && coverTimeoutSongs().contains(*name);
}

HttpResult NoInternet::get(const HttpRequest&, std::stop_token) {
  throw UrlError(UrlErrorCode::notConnectedToInternet);
}

}  // namespace orv::TestOffline
