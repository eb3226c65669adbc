#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "testlib/http_test_server.h"
#include "web/curl_url_loader.h"
#include "web/http_transport.h"
#include "web/rate_limiter.h"

namespace orv {
namespace {

using test::HttpTestServer;

// The real clock and sleeps: the pacing is read from the server's own
// arrival times.
TEST(TransportPacing, ThreeThreadsGetOneRequestASecond) {
  HttpTestServer server;
  for (const char* path : {"/a", "/b", "/c"}) server.route(path, HttpTestServer::Reply::ok("{}"));
  CurlUrlLoader::Settings settings;
  settings.allowLoopbackHttp = true;
  HttpTransport transport(std::make_shared<CurlUrlLoader>(settings),
                          std::make_shared<RateLimiter>(1.0, &RateLimiter::wallClockSleep),
                          HttpTransport::Settings{});

  std::vector<std::thread> threads;
  for (const char* path : {"/a", "/b", "/c"}) {
    threads.emplace_back([&, path] { transport.performGETWithRetry(server.url(path)); });
  }
  for (auto& t : threads) t.join();

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<double> times;
  for (const auto& r : requests) times.push_back(r.time);
  std::sort(times.begin(), times.end());
  EXPECT_GE(times[1] - times[0], 0.9);
  EXPECT_GE(times[2] - times[1], 0.9);
}

}  // namespace
}  // namespace orv
