// What the Linux recogniser does when hearing fails, against a loopback
// AcoustID server: a refused key costs one look-up and is told once, a flaky
// service is asked again until every song is heard at the service's pace,
// and a service that never answers leaves every song unheard in texts that
// name AcoustID.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <thread>

#include "recognition/acoustid_recognizer.h"
#include "support/orvellion_error.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/manual_clock.h"
#include "testlib/transport_rig.h"
#include "web/http_retry.h"
#include "web/network_reach.h"

namespace orv {
namespace {

using Json = nlohmann::json;
using test::HttpTestServer;
using Reply = HttpTestServer::Reply;
using Request = HttpTestServer::Request;

constexpr const char* kLookup = "/v2/lookup";

// The service hears in every song one strong recording named after the
// song's fingerprint, as long as the song.
Reply heard(const Request& request) {
  const std::string print = request.formItem("fingerprint").value_or("");
  const double duration = std::stod(request.formItem("duration").value_or("0"));
  const Json recording = {{"id", "rec-" + print},
                          {"title", "Song " + print},
                          {"duration", duration},
                          {"artists", Json::array({{{"name", "Artist " + print}}})}};
  return Reply::ok(
      Json{{"status", "ok"},
           {"results",
            Json::array({{{"id", "r-" + print}, {"score", 0.95}, {"recordings", {recording}}}})}}
          .dump());
}

Reply refusal() {
  return Reply::withStatus(
      400,
      Json{{"status", "error"}, {"error", {{"code", 4}, {"message", "invalid API key"}}}}.dump());
}

// The recogniser with its client against `baseURL`. Songs are names ("song-3"):
// the fingerprint is the name and the song lasts 200 s plus its number, so
// nothing is decoded. The 20-second timer never fires. On `wallClock` the
// pacing and the back-off wait for real; otherwise they move a fake clock.
struct Hearer {
  explicit Hearer(const std::string& baseURL, bool wallClock = false) {
    AcoustIDClient::Settings settings;
    settings.baseURL = baseURL;
    auto loader = std::make_shared<CurlUrlLoader>(test::TransportRig::loaderSettings());
    if (wallClock) {
      client = std::make_shared<AcoustIDClient>(
          loader,
          std::make_shared<RateLimiter>(AcoustIDClient::minInterval, &RateLimiter::wallClockSleep),
          settings);
    } else {
      client = std::make_shared<AcoustIDClient>(
          loader, RateLimiter::on(clock, AcoustIDClient::minInterval), settings,
          [this] { return clock.now(); },
          [this](double seconds) { clock.sleepFor(seconds, TaskContext::currentStopToken()); });
    }
    AcoustIDRecognizer::Parts parts;
    parts.client = client;
    parts.key = [this] {
      std::lock_guard lock(mutex);
      return key;
    };
    parts.clock = &timer;
    parts.fingerprinter = [](const std::string& path) {
      SongFingerprint print;
      print.compressed = path;
      return print;
    };
    parts.measure = [](const std::string& path, const SongFingerprint&) {
      return std::optional<double>(200 + std::stoi(path.substr(path.find('-') + 1)));
    };
    recognizer = std::make_shared<AcoustIDRecognizer>(std::move(parts));
  }

  void setKey(std::string typed) {
    std::lock_guard lock(mutex);
    key = std::move(typed);
  }

  // Listens to `count` songs, three at a time as a run does, in the calling
  // thread's task; in song order.
  std::vector<Listening> listenAll(int count) {
    std::vector<Listening> out(static_cast<std::size_t>(count));
    std::atomic<int> next = 0;
    const TaskContextPtr task = TaskContext::current();
    std::vector<std::jthread> workers;
    for (int w = 0; w < 3; ++w) {
      workers.emplace_back([&] {
        const TaskScope scope(task);
        for (int i = next++; i < count; i = next++) {
          out[static_cast<std::size_t>(i)] = recognizer->listen("song-" + std::to_string(i));
        }
      });
    }
    workers.clear();
    return out;
  }

  FakeClock clock{700000000.0};
  test::ManualClock timer;
  std::mutex mutex;
  std::optional<std::string> key = "a-key";
  std::shared_ptr<AcoustIDClient> client;
  std::shared_ptr<AcoustIDRecognizer> recognizer;
};

TEST(AcoustIDHearing, ARefusedKeyCostsOneLookUpAndAnotherKeyIsUsedAtOnce) {
  HttpTestServer server;
  server.answer(kLookup, [](const Request& request) {
    return request.formItem("client") == "good-key" ? heard(request) : refusal();
  });
  Hearer hearer(server.url(""));
  hearer.setKey("bad-key");
  test::LogCapture log;

  server.hold();
  std::vector<Listening> refused;
  std::thread songs([&] { refused = hearer.listenAll(6); });
  ASSERT_TRUE(server.waitForRequests(kLookup, 1));
  // The songs in flight beside the first wait for the key's first answer.
  EXPECT_FALSE(server.waitForRequests(kLookup, 2, 0.5));
  server.release();
  songs.join();

  for (const Listening& song : refused) {
    EXPECT_EQ(song.hearing, Hearing::keyRefused);
    EXPECT_TRUE(song.hints.empty());
  }
  EXPECT_EQ(server.requests(kLookup).size(), 1u);
  EXPECT_TRUE(hearer.client->refuses("bad-key"));
  int told = 0;
  for (const auto& line : log.messages(Log::Level::Error)) {
    EXPECT_EQ(line.find("bad-key"), std::string::npos) << line;
    if (line == OrvellionError::invalidAPIKey().message()) ++told;
  }
  EXPECT_EQ(told, 1);

  hearer.setKey("good-key");
  for (const Listening& song : hearer.listenAll(3)) {
    EXPECT_EQ(song.hearing, Hearing::answered);
    EXPECT_EQ(song.hints.size(), 2u);
  }
  const auto requests = server.requests(kLookup);
  ASSERT_EQ(requests.size(), 4u);
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].formItem("client"), "good-key");
  }
  EXPECT_FALSE(hearer.client->refuses("good-key"));
}

TEST(AcoustIDHearing, DropsAndBusyAnswersAreAskedAgainAtThreeRequestsASecond) {
  constexpr int kSongs = 7;  // questions 1, 4 and 7 meet a fault
  HttpTestServer steadyServer;
  steadyServer.answer(kLookup, heard);
  const std::vector<Listening> steady = Hearer(steadyServer.url(""), true).listenAll(kSongs);

  HttpTestServer flakyServer;
  flakyServer.answer(
      kLookup,
      HttpTestServer::withFaults(
          heard,
          [](const Request& request) { return request.formItem("fingerprint").value_or(""); }, 3,
          {Reply::dropped(), Reply::withStatus(503), Reply::withStatus(429)}));
  const std::vector<Listening> flaky = Hearer(flakyServer.url(""), true).listenAll(kSongs);

  for (int i = 0; i < kSongs; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steady[i].hearing, Hearing::answered);
    EXPECT_EQ(steady[i].hints.size(), 2u);
    EXPECT_EQ(flaky[i].hearing, Hearing::answered);
    EXPECT_EQ(flaky[i].hints, steady[i].hints);
  }
  std::vector<double> times;
  for (const auto& request : flakyServer.requests(kLookup)) times.push_back(request.time);
  EXPECT_EQ(times.size(), static_cast<std::size_t>(kSongs + 3));
  std::sort(times.begin(), times.end());
  for (std::size_t i = 0; i + 3 < times.size(); ++i) {
    EXPECT_GE(times[i + 3] - times[i], 0.95) << "four requests within a second from " << i;
  }
}

TEST(AcoustIDHearing, AServiceThatNeverAnswersLeavesEverySongUnheardInAcoustIDsWords) {
  struct Case {
    const char* name;
    std::optional<Reply> reply;  // none: nothing listens at the address
    std::size_t requestsPerSong;
  };
  const Case cases[] = {
      {"nothing listens", std::nullopt, 0},
      {"always busy", Reply::withStatus(503), 4},
      {"server failure", Reply::withStatus(500, "<html>oops</html>"), 4},
      {"connection dropped", Reply::dropped(), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
    if (c.reply) server.route(kLookup, *c.reply);
    const std::string baseURL =
        c.reply ? server.url("") : "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort());
    Hearer hearer(baseURL);
    test::LogCapture log;
    auto record = std::make_shared<NetworkReach::Box>();
    std::vector<Listening> songs;
    {
      NetworkReach::Binding binding(record);
      songs = hearer.listenAll(3);
    }
    for (const Listening& song : songs) {
      EXPECT_EQ(song.hearing, Hearing::unanswered);
      EXPECT_TRUE(song.hints.empty());
    }
    EXPECT_EQ(server.requests(kLookup).size(), 3 * c.requestsPerSong);
    // A silent fingerprint service never makes the song wait for the music database.
    EXPECT_TRUE(record->firstFailure());
    EXPECT_FALSE(record->firstDatabaseFailure());
    int failures = 0;
    for (const auto& line : log.messages(Log::Level::Error)) {
      EXPECT_EQ(line.find("music database"), std::string::npos) << line;
      EXPECT_EQ(line.find("internet connection"), std::string::npos) << line;
      if (line.starts_with("song-") && line.find(": AcoustID lookup failed") != std::string::npos) {
        ++failures;
      }
    }
    EXPECT_EQ(failures, 3);
  }
}

}  // namespace
}  // namespace orv
