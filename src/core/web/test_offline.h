#pragma once

#include <set>
#include <stop_token>
#include <string>

#include "support/task_context.h"
#include "web/url_loader.h"

// A hook for simulating failures while developing: it can make the cover
// look-ups of chosen songs time out, and offers a loader that fails every
// request as offline. As shipped it does nothing: no song is ever chosen and
// the loader takes no request.
namespace orv::TestOffline {

// The song (file name) whose look-ups the calling task makes; the match
// pipeline binds it for each file.
extern const TaskLocal<std::string> song;

// The songs whose cover look-ups fail as timed out: always empty.
const std::set<std::string>& coverTimeoutSongs();

// Whether a cover look-up for the bound song is to fail as timed out; false
// when no song is bound.
bool coverTimesOut();

// A loader that fails every request as not connected to the internet. It
// handles no request, so even where it is offered it changes nothing.
class NoInternet final : public UrlLoader {
 public:
  static bool canHandle(const HttpRequest&) { return false; }
  HttpResult get(const HttpRequest& request, std::stop_token stop) override;
};

}  // namespace orv::TestOffline
