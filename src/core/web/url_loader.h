#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace orv {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One GET to make.
struct HttpRequest {
  std::string url;
  HttpHeaders headers;  // sent as given, e.g. {"User-Agent", "..."}
};

// The HTTP response of a transfer (after redirects).
struct HttpResponse {
  int status = 0;
  std::string url;  // the URL that answered
  HttpHeaders headers;

  // The first header of that name, compared without regard to ASCII case.
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpResult {
  Bytes body;
  HttpResponse response;
};

// Loads URLs. One call makes one transfer on the calling thread and returns
// the response of any status, or throws UrlError (web/url_error.h)
// when no HTTP response was received. A stop request cancels the transfer
// (UrlError cancelled).
class UrlLoader {
 public:
  virtual ~UrlLoader() = default;
  virtual HttpResult get(const HttpRequest& request, std::stop_token stop) = 0;
};

}  // namespace orv
