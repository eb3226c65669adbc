#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/clock.h"
#include "support/task_context.h"
#include "testlib/http_test_server.h"
#include "web/curl_url_loader.h"
#include "web/http_transport.h"
#include "web/rate_limiter.h"

namespace orv::test {

// A transport against a loopback server, on a fake clock: pacing waits and
// back-off sleeps move virtual time instead of waiting.
struct TransportRig {
  static CurlUrlLoader::Settings loaderSettings() {
    CurlUrlLoader::Settings settings;
    settings.allowLoopbackHttp = true;
    settings.requestTimeout = 5;
    settings.resourceTimeout = 10;
    return settings;
  }

  // `readOnly`: the transport's requests are read-only queries.
  explicit TransportRig(CurlUrlLoader::Settings settings = loaderSettings(),
                        HttpRetryPolicy policy = {}, bool readOnly = false) {
    loader = std::make_shared<CurlUrlLoader>(settings);
    limiter = RateLimiter::on(clock, 1.0);
    HttpTransport::Settings transportSettings;
    transportSettings.userAgent = "Orvellion/1.0.4 ( tests@example.org )";
    transportSettings.policy = policy;
    transportSettings.readOnly = readOnly;
    transport = std::make_unique<HttpTransport>(
        loader, limiter, transportSettings, [this] { return clock.now(); },
        [this](double seconds) {
          {
            std::lock_guard lock(mutex);
            waits.push_back(seconds);
          }
          if (beforeSleep) beforeSleep(seconds);
          clock.sleepFor(seconds, TaskContext::currentStopToken());
        });
  }

  std::vector<double> transportWaits() {
    std::lock_guard lock(mutex);
    return waits;
  }

  HttpTestServer server;
  FakeClock clock{700000000.0};
  std::shared_ptr<CurlUrlLoader> loader;
  std::shared_ptr<RateLimiter> limiter;
  std::unique_ptr<HttpTransport> transport;
  // Called by the transport's back-off sleep before time moves on.
  std::function<void(double)> beforeSleep;

 private:
  std::mutex mutex;
  std::vector<double> waits;
};

}  // namespace orv::test
