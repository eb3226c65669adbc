/*
 * Sorts service addresses by how they may be reached. schemeAndHost() lets libcurl parse the
 * address, reach() judges the lower-cased parts, and refused() picks out plain http to a host that
 * isLoopbackHost() does not accept.
 */
#include "web/web_address.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>

namespace orv::WebAddress {

namespace {

std::string lowercasedAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Four decimal parts of 0 to 255 separated by dots, the first 127.
bool isLoopbackIPv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const std::size_t dot = host.find('.');
    const std::string_view part = host.substr(0, dot);
    // At most three characters keep the value small, and an empty part rejects "127..0.1" as well
    // as a trailing dot.
    if (part.empty() || part.size() > 3) return false;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The end check rejects a part with trailing letters, such as "1a", which from_chars would
    // otherwise read as 1.
    if (error != std::errc() || end != part.data() + part.size() || value > 255) return false;
    if (parts == 0 && value != 127) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  // Short forms fail here: "127.1" has valid parts but only two of them.
  return parts == 4;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
  const std::string lower = lowercasedAscii(host);
  return lower == "localhost" || lower == "::1" || lower == "[::1]" || isLoopbackIPv4(lower);
}

std::optional<SchemeAndHost> schemeAndHost(const std::string& address) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  // With flags 0 libcurl guesses no scheme, so "example.com/a" is absent here and unusable in
  // reach().
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  auto part = [&](CURLUPart which) -> std::string {
    char* text = nullptr;
    if (curl_url_get(handle.get(), which, &text, 0) != CURLUE_OK || !text) return {};
    std::string value(text);
    // libcurl allocates the text for the caller, so it is copied first and then released with
    // curl_free.
    curl_free(text);
    return lowercasedAscii(value);
  };
  return SchemeAndHost{part(CURLUPART_SCHEME), part(CURLUPART_HOST)};
}

Reach reach(const std::string& address) {
  const std::optional<SchemeAndHost> parts = schemeAndHost(address);
  if (!parts) return Reach::unusable;
  if (parts->scheme == "https") return Reach::https;
  if (parts->scheme != "http") return Reach::unusable;
  return isLoopbackHost(parts->host) ? Reach::loopbackHttp : Reach::otherHttp;
}

bool refused(const std::string& address) {
  return reach(address) == Reach::otherHttp;
}

}  // namespace orv::WebAddress
