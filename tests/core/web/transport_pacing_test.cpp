#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "testlib/http_test_server.h"
#include "web/curl_url_loader.h"
#include "web/http_transport.h"
#include "web/rate_limiter.h"

namespace orv {
namespace {

using test::HttpTestServer;

// Stamps the moment each transfer starts, on the limiter's clock.
class StampingLoader final : public UrlLoader {
 public:
  explicit StampingLoader(std::shared_ptr<UrlLoader> inner) : inner_(std::move(inner)) {}
  HttpResult get(const HttpRequest& request, std::stop_token stop) override {
    {
      std::lock_guard lock(mutex_);
      starts_.push_back(RateLimiter::defaultClock());
    }
    return inner_->get(request, stop);
  }
  std::vector<double> starts() {
    std::lock_guard lock(mutex_);
    return starts_;
  }

 private:
  std::shared_ptr<UrlLoader> inner_;
  std::mutex mutex_;
  std::vector<double> starts_;
};

// The real clock and sleeps. Slots are handed out a second apart and no
// transfer starts before its slot; arrival times at the server are not
// compared, since a loaded machine may wake one thread late and another on
// time.
TEST(TransportPacing, ThreeThreadsGetOneRequestASecond) {
  HttpTestServer server;
  for (const char* path : {"/a", "/b", "/c"}) server.route(path, HttpTestServer::Reply::ok("{}"));
  CurlUrlLoader::Settings settings;
  settings.allowLoopbackHttp = true;
  auto loader = std::make_shared<StampingLoader>(std::make_shared<CurlUrlLoader>(settings));
  std::mutex slotsMutex;
  std::vector<double> slots;
  auto limiter = std::make_shared<RateLimiter>(1.0, [&](double target, double now) {
    {
      std::lock_guard lock(slotsMutex);
      slots.push_back(target);
    }
    RateLimiter::wallClockSleep(target, now);
  });
  HttpTransport transport(loader, limiter, HttpTransport::Settings{});

  std::vector<std::thread> threads;
  for (const char* path : {"/a", "/b", "/c"}) {
    threads.emplace_back([&, path] { transport.performGETWithRetry(server.url(path)); });
  }
  for (auto& t : threads) t.join();

  ASSERT_EQ(server.requests().size(), 3u);
  std::vector<double> starts = loader->starts();
  ASSERT_EQ(slots.size(), 3u);
  ASSERT_EQ(starts.size(), 3u);
  std::sort(slots.begin(), slots.end());
  std::sort(starts.begin(), starts.end());
  EXPECT_GE(slots[1] - slots[0], 1.0 - 1e-9);
  EXPECT_GE(slots[2] - slots[1], 1.0 - 1e-9);
  // The k-th transfer to start cannot start before the k-th slot (a few
  // milliseconds of slack for the sleep's own clock).
  for (std::size_t k = 0; k < 3; ++k) EXPECT_GE(starts[k], slots[k] - 0.01) << k;
}

}  // namespace
}  // namespace orv
