#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "testlib/http_test_server.h"
#include "web/curl_url_loader.h"
#include "web/http_transport.h"
#include "web/rate_limiter.h"

namespace orv {
namespace {

using test::HttpTestServer;

// The real clock and sleeps: the pacing is read from the server's own
// arrival times. On a busy machine a request may arrive late, never early:
// the k-th not before k seconds after the first could go.
TEST(TransportPacing, ThreeThreadsGetOneRequestASecond) {
  HttpTestServer server;
  const auto serverStart = std::chrono::steady_clock::now();  // just after the server clock starts
  for (const char* path : {"/a", "/b", "/c"}) server.route(path, HttpTestServer::Reply::ok("{}"));
  CurlUrlLoader::Settings settings;
  settings.allowLoopbackHttp = true;
  HttpTransport transport(std::make_shared<CurlUrlLoader>(settings),
                          std::make_shared<RateLimiter>(1.0, &RateLimiter::wallClockSleep),
                          HttpTransport::Settings{});
  const double start =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - serverStart).count();

  std::vector<std::thread> threads;
  for (const char* path : {"/a", "/b", "/c"}) {
    threads.emplace_back([&, path] { transport.performGETWithRetry(server.url(path)); });
  }
  for (auto& t : threads) t.join();

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<double> times;
  for (const auto& r : requests) times.push_back(r.time - start);
  std::sort(times.begin(), times.end());
  EXPECT_GE(times[1], 0.95);
  EXPECT_GE(times[2], 1.95);
}

}  // namespace
}  // namespace orv
