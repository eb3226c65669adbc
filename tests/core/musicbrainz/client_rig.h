#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/musicbrainz_client.h"
#include "support/clock.h"
#include "support/task_context.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"
#include "testlib/transport_rig.h"
#include "web/rate_limiter.h"

namespace orv::test {

// A real answer of the web service from the shared samples, e.g.
// "musicbrainz-ws2/recording-search.json".
inline std::string sharedAnswer(const std::string& name) {
  const auto bytes = readFile(sharedFixture(name));
  return std::string(bytes.begin(), bytes.end());
}

// A MusicBrainz client against a loopback server, on a fake clock: pacing
// waits and back-off sleeps move virtual time instead of waiting.
struct ClientRig {
  explicit ClientRig(MusicBrainzClient::RetryPolicy policy = {}) {
    limiter = RateLimiter::on(clock, 1.0);
    MusicBrainzClient::Settings settings;
    settings.service.baseURL = server.url("");
    settings.service.contact = "tests@example.org";
    settings.policy = policy;
    client = std::make_unique<MusicBrainzClient>(
        std::make_shared<CurlUrlLoader>(TransportRig::loaderSettings()), limiter, settings,
        [this] { return clock.now(); },
        [this](double seconds) { clock.sleepFor(seconds, TaskContext::currentStopToken()); });
  }

  // The targets (path and query) the server was asked for, in order.
  std::vector<std::string> targets() const {
    std::vector<std::string> asked;
    for (const auto& request : server.requests()) asked.push_back(request.target);
    return asked;
  }
  std::size_t asked() const { return server.requests().size(); }
  // How many requests went to the path, or to the target (path and query).
  std::size_t asked(const std::string& pathOrTarget) const {
    std::size_t count = 0;
    for (const auto& request : server.requests()) {
      count += request.path == pathOrTarget || request.target == pathOrTarget ? 1 : 0;
    }
    return count;
  }

  LogCapture log;  // what the client and its transport logged
  HttpTestServer server;
  FakeClock clock{700000000.0};
  std::shared_ptr<RateLimiter> limiter;
  std::unique_ptr<MusicBrainzClient> client;
};

}  // namespace orv::test
