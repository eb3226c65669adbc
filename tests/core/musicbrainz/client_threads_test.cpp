// The client shared by the files of a run: equal questions at once make one
// request, different ones are paced a second apart, and a remembered answer
// never waits for another caller's request.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "shaped_answers.h"
#include "web/network_reach.h"

namespace orv {
namespace {

using test::Reply;

std::string searchURL(MusicBrainzClient& client, const std::string& title) {
  return client.requests().recordingSearchURL(MusicBrainzRequest::luceneQuery(title, "Calexico"),
                                              25);
}

void waitForWaiters(MusicBrainzClient& client, const std::string& url, std::size_t count) {
  for (int i = 0; i < 10000 && client.transport().sharedGETs().waiting(url) < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(client.transport().sharedGETs().waiting(url), count);
}

TEST(ClientThreads, ThreeCallersOfOneSearchShareOneRequest) {
  test::ClientRig rig;
  rig.server.route("/ws/2/recording",
                   Reply::ok(test::sharedAnswer("musicbrainz-ws2/recording-search.json")));
  rig.server.hold();
  const auto ask = [&] {
    return std::async(std::launch::async, [&] {
      auto record = std::make_shared<NetworkReach::Box>();
      NetworkReach::Binding binding(record);
      const auto found = rig.client->searchRecordings("Alone Again Or", "Calexico", 25);
      return std::make_pair(found.size(), record->gotAnswer());
    });
  };
  std::vector<std::future<std::pair<std::size_t, bool>>> callers;
  callers.push_back(ask());
  ASSERT_TRUE(rig.server.waitForRequests("/ws/2/recording", 1));
  callers.push_back(ask());
  callers.push_back(ask());
  waitForWaiters(*rig.client, searchURL(*rig.client, "Alone Again Or"), 2);
  rig.server.release();
  for (auto& caller : callers) EXPECT_EQ(caller.get(), std::make_pair(std::size_t{9}, true));
  EXPECT_EQ(rig.asked(), 1u);
}

TEST(ClientThreads, ARememberedAnswerDoesNotWaitForAnotherCallersRequest) {
  test::ClientRig rig;
  rig.server.route("/ws/2/recording",
                   Reply::ok(test::sharedAnswer("musicbrainz-ws2/recording-search.json")));
  rig.client->searchRecordings("Alone Again Or", "Calexico", 25);
  rig.server.hold();
  auto pending = std::async(std::launch::async,
                            [&] { return rig.client->lookupByISRC("USA4C0409001").size(); });
  ASSERT_TRUE(rig.server.waitForRequests("/ws/2/isrc/USA4C0409001", 1));
  EXPECT_EQ(rig.client->searchRecordings("Alone Again Or", "Calexico", 25).size(), 9u);
  rig.server.release();
  EXPECT_EQ(pending.get(), 0u);  // 404: nothing routed there
}

TEST(ClientThreads, AnAnswerArrivingAfterForgetAnswersIsKept) {
  test::ClientRig rig;
  rig.server.route("/ws/2/recording",
                   Reply::ok(test::sharedAnswer("musicbrainz-ws2/recording-search.json")));
  rig.server.hold();
  auto pending = std::async(std::launch::async, [&] {
    return rig.client->searchRecordings("Alone Again Or", "Calexico", 25).size();
  });
  ASSERT_TRUE(rig.server.waitForRequests("/ws/2/recording", 1));
  rig.client->forgetAnswers();
  rig.server.release();
  EXPECT_EQ(pending.get(), 9u);
  EXPECT_EQ(rig.client->searchRecordings("Alone Again Or", "Calexico", 25).size(), 9u);
  EXPECT_EQ(rig.asked(), 1u);
}

// The real clock and limiter, read from the server's own arrival times. The
// k-th request may arrive late on a busy machine, never early: not before k
// seconds after the first could go.
TEST(ClientThreads, DifferentSearchesFromThreeThreadsArePacedOneASecond) {
  test::HttpTestServer server;
  const auto serverStart = std::chrono::steady_clock::now();  // just after the server clock starts
  server.route("/ws/2/recording", Reply::ok(test::searchAnswer({"r-1"}, 1)));
  MusicBrainzClient::Settings settings;
  settings.service.baseURL = server.url("");
  MusicBrainzClient client(std::make_shared<CurlUrlLoader>(test::TransportRig::loaderSettings()),
                           std::make_shared<RateLimiter>(1.0, &RateLimiter::wallClockSleep),
                           settings);
  const double start =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - serverStart).count();
  std::vector<std::thread> threads;
  for (const char* title : {"One", "Two", "Three"}) {
    threads.emplace_back([&client, title] { client.searchRecordings(title, "Calexico", 25); });
  }
  for (auto& thread : threads) thread.join();

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<double> times;
  for (const auto& request : requests) times.push_back(request.time - start);
  std::sort(times.begin(), times.end());
  EXPECT_GE(times[1], 0.95);
  EXPECT_GE(times[2], 1.95);
}

// The fake clock: each further request waits for its own slot, one second
// after the one before; answers from memory take no slot.
TEST(ClientThreads, OnAFakeClockEachRequestTakesTheNextSecond) {
  test::ClientRig rig;
  rig.server.route("/ws/2/recording", Reply::ok(test::searchAnswer({"r-1"}, 1)));
  const double start = rig.clock.now();
  for (const char* title : {"One", "Two", "One", "Three"}) {
    rig.client->searchRecordings(title, "Calexico", 25);
  }
  std::vector<double> slots;
  for (const auto& sleep : rig.clock.sleeps()) slots.push_back(sleep.target - start);
  EXPECT_EQ(slots, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(rig.limiter->lastGranted(), start + 2);
  EXPECT_EQ(rig.asked(), 3u);
}

}  // namespace
}  // namespace orv
