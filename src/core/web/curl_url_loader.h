#pragma once

#include <cstddef>

#include "web/url_loader.h"

namespace orv {

// The libcurl URL loader: one easy handle per transfer, driven on the calling
// thread. No cookies and no cache; redirects are followed over https only; the
// body is capped; a stop request ends the transfer at once.
class CurlUrlLoader final : public UrlLoader {
 public:
  struct Settings {
    // Longest time without progress, connecting included (seconds).
    double requestTimeout = 15;
    // Longest time for the whole transfer, redirects included (seconds).
    double resourceTimeout = 30;
    // Bodies longer than this fail with dataLengthExceedsMaximum.
    std::size_t maxBodyBytes = std::size_t{32} << 20;
    int maxRedirects = 5;
    // Plain http to this computer (127.0.0.0/8, ::1 or localhost: a local
    // mirror or a test server). Every other URL, first or redirected, must be
    // https.
    bool allowLoopbackHttp = false;
  };

  CurlUrlLoader();
  explicit CurlUrlLoader(Settings settings);

  HttpResult get(const HttpRequest& request, std::stop_token stop) override;

  const Settings& settings() const { return settings_; }

 private:
  Settings settings_;
};

}  // namespace orv
