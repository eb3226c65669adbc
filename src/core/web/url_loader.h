#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace orv {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One request to make: a GET, or a POST of a form when `formBody` is given.
struct HttpRequest {
  std::string url;
  HttpHeaders headers;  // sent as given, e.g. {"User-Agent", "..."}
  // A longer body fails the transfer (dataLengthExceedsMaximum); 0 leaves the
  // loader's own cap. A loader never allows more than its own cap.
  std::size_t maxBodyBytes = 0;
  // The encoded fields of a form, sent as the body of a POST
  // (application/x-www-form-urlencoded). A form may carry a service key: it is
  // never written into a trace, a log line or an error text. The answer to a
  // POST is never redirected: a redirect comes back as the response.
  std::optional<std::string> formBody;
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

// The address without its query and fragment: the only form in which a
// request address is written into a trace, a log line or an error text, since
// a query may carry a service key.
std::string addressWithoutQuery(std::string_view address);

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
