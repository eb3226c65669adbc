// The Linux recogniser against a loopback AcoustID server: what it sends,
// what it makes of each kind of answer, and what it never writes down.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "recognition/acoustid_config.h"
#include "recognition/acoustid_recognizer.h"
#include "support/file_io.h"
#include "support/orvellion_error.h"
#include "testlib/audio_tools.h"
#include "testlib/candidate_records.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/manual_clock.h"
#include "testlib/scripted_recognizer.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"
#include "testlib/transport_rig.h"
#include "web/network_reach.h"

namespace orv {
namespace {

using Json = nlohmann::json;
using Reply = test::HttpTestServer::Reply;

// The tests search every log line and the trace for this text, so it is long and odd enough not to
// turn up there by chance.
const std::string kKey = "Xk5jM1skllndDEE3";

std::string noMetadataAnswer() {
  const auto bytes =
      FileIO::readFile(test::sharedFixture("musicbrainz-picard/acoustid_no_metadata.json"));
  return std::string(bytes->begin(), bytes->end());
}

// Builds the service's own error body. The code in it is separate from the HTTP status: the cases
// below send such a body with status 400 and also with 200.
std::string serviceError(int code, const std::string& message) {
  return Json{{"status", "error"}, {"error", {{"code", code}, {"message", message}}}}.dump();
}

// A Rig must stay where it was built: the client's two lambdas hold `this` to reach the fake
// clock. The client is declared after the clock, so it is destroyed first and never outlives what
// it points to.
struct Rig {
  Rig() {
    // A 200-second song, so the real answer's recordings lie in its window.
    song = dir.file("0417.mp3");
    // The tone lasts 203 s, within 7 s of the real answer's 200-second recording, which is what
    // earns a strong answer its second hint. Throwing here stops a test that would otherwise run
    // without its song.
    if (!test::makeLongTone(song, 203, dir.file("segment.mp3"))) throw std::runtime_error("ffmpeg");
    trace = dir.file("acoustid-trace.log");
    // The variable is set before the client is built, so it is in place whenever the client comes
    // to read it.
    setenv(AcoustIDClient::traceVariable, trace.c_str(), 1);
    AcoustIDClient::Settings settings;
    settings.baseURL = server.url("");
    // Requests really travel over loopback, but pacing and back-off only move the fake clock, so
    // the cases with repeated requests cost no real waiting.
    client = std::make_shared<AcoustIDClient>(
        std::make_shared<CurlUrlLoader>(test::TransportRig::loaderSettings()),
        RateLimiter::on(clock, AcoustIDClient::minInterval), settings,
        [this] { return clock.now(); },
        [this](double seconds) { clock.sleepFor(seconds, TaskContext::currentStopToken()); });
  }
  // The environment belongs to the whole process; a variable left behind would point later tests
  // at a file in a removed directory.
  ~Rig() { unsetenv(AcoustIDClient::traceVariable); }

  // Each call builds a new recogniser around the same client, so remembered answers are shared
  // between them. It holds a plain pointer to `timer` and must not outlive the Rig. Passing
  // nullopt stands for a user without a key.
  AcoustIDRecognizer recognizer(std::optional<std::string> key = kKey) {
    AcoustIDRecognizer::Parts parts;
    parts.client = client;
    parts.key = [key] { return key; };
    parts.standIn = standIn;
    parts.clock = &timer;
    return AcoustIDRecognizer(std::move(parts));
  }

  std::vector<test::HttpTestServer::Request> lookups() const {
    return server.requests("/v2/lookup");
  }

  // A trace that was never written reads as an empty string, so a check that something is absent
  // from it means little unless another check finds something present.
  std::string traceText() const {
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test::TempDir dir;
  test::HttpTestServer server;
  // Two clocks with separate jobs: this one moves with pacing and back-off, while `timer` drives
  // the recogniser's time limit and moves only when a test advances it. Waiting between requests
  // therefore cannot use up the time limit.
  FakeClock clock{700000000.0};
  test::ManualClock timer;
  std::shared_ptr<AcoustIDClient> client;
  std::shared_ptr<test::ScriptedRecognizer> standIn = std::make_shared<test::ScriptedRecognizer>();
  std::string song;
  std::string trace;
};

TEST(AcoustIDRecognizer, AStrongAnswerIsHeardAsTwoHintsAndTheRequestIsAForm) {
  Rig rig;
  test::LogCapture log;
  rig.server.route("/v2/lookup", Reply::ok(noMetadataAnswer()));
  const auto recognizer = rig.recognizer();

  const auto heard = recognizer.hints(rig.song);

  const ShazamHint focus = test::hint("Hocus Pocus", "Focus");
  // The score 0.946796 is above the strong score of 0.9 and the lengths differ by 3 s, so the same
  // hint comes twice.
  EXPECT_EQ(heard, (std::vector<ShazamHint>{focus, focus}));
  const auto requests = rig.lookups();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v2/lookup");  // nothing in the address
  EXPECT_EQ(request.formItem("client"), kKey);
  EXPECT_EQ(request.formItem("duration"), "203");
  EXPECT_EQ(request.formItem("meta"), "recordings releasegroups compress");
  EXPECT_EQ(request.formItem("fingerprint"), SongFingerprint::of(rig.song).compressed);
  // The recording and its score are logged; the key is not, nor traced.
  bool loggedRecording = false;
  for (const auto& record : log.records()) {
    EXPECT_EQ(record.message.find(kKey), std::string::npos) << record.message;
    // The score 0.946796 is logged rounded to three places.
    if (record.message.find("308d6e5a-52ff-41ca-aae8-7881e92472be score=0.947") !=
        std::string::npos) {
      loggedRecording = true;
    }
  }
  EXPECT_TRUE(loggedRecording);
  // This shows that the trace was written at all; without it the next check would also pass on an
  // empty file.
  EXPECT_NE(rig.traceText().find("/v2/lookup"), std::string::npos);
  EXPECT_EQ(rig.traceText().find(kKey), std::string::npos);

  // The same song again is answered from memory, until it is forgotten.
  EXPECT_EQ(recognizer.hints(rig.song), heard);
  EXPECT_EQ(rig.lookups().size(), 1u);
  rig.client->forgetAnswers();
  EXPECT_EQ(recognizer.hints(rig.song), heard);
  EXPECT_EQ(rig.lookups().size(), 2u);
}

// `requests` counts the first request and its repeats together, so 4 means three repeats and 1
// means the failure was taken as final.
struct FailureCase {
  const char* name;
  std::vector<Reply> replies;
  std::size_t requests;
  std::string logged;  // the system's text, in the error log
};

// Statuses 429 and 500 are asked again, while an error told in the body or a body that cannot be
// read ends the look-up at once. A rate limit thus costs four requests as a status but one as code
// 14 in a 200 answer, with the same text logged.
TEST(AcoustIDRecognizer, EveryFailureIsNothingHeardWithTheSystemsText) {
  const std::vector<FailureCase> cases = {
      {"refused key",
       {Reply::withStatus(400, serviceError(4, "invalid API key " + kKey))},
       1,
       OrvellionError::invalidAPIKey().message()},
      {"rate limit", {Reply::withStatus(429)}, 4, OrvellionError::acoustIDRateLimited().message()},
      {"rate limit in the body",
       {Reply::ok(serviceError(14, "too many requests"))},
       1,
       OrvellionError::acoustIDRateLimited().message()},
      {"malformed body",
       {Reply::ok(R"({"status":"ok","results":[{"score":"high"}]})")},
       1,
       "AcoustID lookup failed: expected a number at results[0].score"},
      {"server failure",
       {Reply::withStatus(500, "<html>oops</html>")},
       4,
       "AcoustID lookup failed (error 500): HTTP 500"},
      {"other service error",
       {Reply::withStatus(400, serviceError(3, "invalid fingerprint"))},
       1,
       "AcoustID lookup failed (error 400): invalid fingerprint"},
  };
  for (const FailureCase& c : cases) {
    // A fresh Rig for each case keeps a refused key, a remembered answer or a request count from
    // reaching the next one.
    Rig rig;
    test::LogCapture log;
    rig.server.script("/v2/lookup", c.replies);
    EXPECT_TRUE(rig.recognizer().hints(rig.song).empty()) << c.name;
    EXPECT_EQ(rig.lookups().size(), c.requests) << c.name;
    bool found = false;
    for (const auto& line : log.messages(Log::Level::Error)) {
      // The refused-key case has the service repeat the key in its message, so this also covers
      // text that came from outside.
      EXPECT_EQ(line.find(kKey), std::string::npos) << c.name << ": " << line;
      // The text is looked for inside the line, since a line may carry more than the message, such
      // as the song's name.
      if (line.find(c.logged) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << c.name;
  }
}

TEST(AcoustIDRecognizer, ABusyServiceIsAskedAgainAndAnEmptyAnswerHearsNothing) {
  {
    Rig rig;
    // One 503 and then the real answer: two requests, and the hints are the same in number as
    // without the fault.
    rig.server.script("/v2/lookup", {Reply::withStatus(503), Reply::ok(noMetadataAnswer())});
    EXPECT_EQ(rig.recognizer().hints(rig.song).size(), 2u);
    EXPECT_EQ(rig.lookups().size(), 2u);
  }
  {
    Rig rig;
    rig.server.route("/v2/lookup", Reply::ok(R"({"status":"ok","results":[]})"));
    EXPECT_TRUE(rig.recognizer().hints(rig.song).empty());
  }
}

// Hearing a song says nothing of whether its music-database look-ups could be
// made: an answer of AcoustID, of any kind, is not written into the song's
// network record as the look-up reaching a web service, so that it cannot
// hide a database that did not answer.
TEST(AcoustIDRecognizer, ItsAnswersDoNotCountInTheSongsNetworkRecord) {
  const std::vector<std::pair<const char*, Reply>> cases = {
      {"nothing heard", Reply::ok(R"({"status":"ok","results":[]})")},
      {"the service's error", Reply::withStatus(400, serviceError(3, "invalid fingerprint"))},
  };
  for (const auto& [name, reply] : cases) {
    Rig rig;
    test::LogCapture log;
    rig.server.route("/v2/lookup", reply);
    auto record = std::make_shared<NetworkReach::Box>();
    {
      NetworkReach::Binding bound(record);
      EXPECT_TRUE(rig.recognizer().hints(rig.song).empty()) << name;
    }
    // The one request proves that the service did answer; otherwise the empty record below could
    // simply mean that nothing was asked.
    EXPECT_EQ(rig.lookups().size(), 1u) << name;
    EXPECT_FALSE(record->gotAnswer()) << name;
    EXPECT_FALSE(record->firstFailure()) << name;
  }
}

TEST(AcoustIDRecognizer, WithoutAKeyTheStandInHearsAndNothingIsSent) {
  Rig rig;
  test::LogCapture log;
  rig.standIn->heard = {test::hint("From the stand-in")};
  // One recogniser serves both calls, because the test is about the missing key being told once
  // and not once for each song.
  const auto recognizer = rig.recognizer(std::nullopt);
  EXPECT_EQ(recognizer.hints(rig.song), rig.standIn->heard);
  EXPECT_EQ(recognizer.hints(rig.song), rig.standIn->heard);
  EXPECT_TRUE(rig.lookups().empty());
  int told = 0;
  for (const auto& line : log.messages(Log::Level::Default)) {
    // The missing key is told at the default level, not as an error.
    if (line == OrvellionError::apiKeyMissing().message()) ++told;
  }
  EXPECT_EQ(told, 1);
}

// A host on plain http to another computer is refused: with a key, no song
// is fingerprinted or sent, and none counts as unanswered; without one, the
// missing key is what the songs tell.
TEST(AcoustIDRecognizer, ARefusedHostIsNeverAskedAndNoSongCountsAsUnanswered) {
  Rig rig;
  test::LogCapture log;
  int fingerprinted = 0;
  // Parts are filled here by hand because Rig::recognizer sets neither `hostRefused` nor a
  // counting fingerprinter. The server's address is an ordinary loopback one, so the flag alone
  // causes the refusal.
  auto refusedWith = [&](std::optional<std::string> key) {
    AcoustIDRecognizer::Parts parts;
    parts.client = rig.client;
    parts.key = [key] { return key; };
    parts.hostRefused = true;
    parts.standIn = rig.standIn;
    parts.clock = &rig.timer;
    parts.fingerprinter = [&](const std::string& path) {
      ++fingerprinted;
      return SongFingerprint::of(path);
    };
    return AcoustIDRecognizer(std::move(parts));
  };
  for (int song = 0; song < 2; ++song) {
    const Listening listening = refusedWith(kKey).listen(rig.song);
    EXPECT_EQ(listening.hearing, Hearing::hostRefused);
    EXPECT_TRUE(listening.hints.empty());
  }
  // With both faults present the missing key wins over the refused host.
  EXPECT_EQ(refusedWith(std::nullopt).listen(rig.song).hearing, Hearing::withoutKey);
  // Zero means the decision falls before the costly decoding of the song, not just before the
  // request.
  EXPECT_EQ(fingerprinted, 0);
  EXPECT_TRUE(rig.lookups().empty());
  EXPECT_TRUE(log.messages(Log::Level::Error).empty());
}

TEST(AcoustIDRecognizer, ASilentServiceIsGivenUpAfterTwentySeconds) {
  Rig rig;
  rig.server.route("/v2/lookup", Reply::ok(noMetadataAnswer()));
  rig.server.hold();
  const auto recognizer = rig.recognizer();
  // The starting value is not empty, so the final check can only pass if the call returned and
  // replaced it.
  std::vector<ShazamHint> heard = {test::hint("unset")};
  std::thread asking([&] { heard = recognizer.hints(rig.song); });
  ASSERT_TRUE(rig.server.waitForRequests("/v2/lookup", 1));
  // The time limit must already be waiting on the clock when time is advanced. Advancing earlier
  // could leave it counting from the later time, and the join would hang.
  rig.timer.waitForSleepers(1);
  rig.timer.advance(AcoustIDRecognizer::timeoutSeconds);
  // Joining before the release shows that the recogniser gave up while the server was still
  // holding its answer. It also makes reading `heard` from this thread free of a race.
  asking.join();
  rig.server.release();
  EXPECT_TRUE(heard.empty());
}

TEST(AcoustIDRecognizer, RequestsArePacedAtThreeASecond) {
  Rig rig;
  rig.server.route("/v2/lookup", Reply::ok(R"({"status":"ok","results":[]})"));
  const auto print = SongFingerprint::of(rig.song);
  // Four different durations, 200 to 203, make four different questions, so none is answered from
  // the client's memory.
  for (int duration = 200; duration < 204; ++duration) {
    rig.client->lookup(print.compressed, duration, kKey);
  }
  ASSERT_EQ(rig.lookups().size(), 4u);
  // Four requests have three gaps between them, and the first one does not wait. The fake clock
  // moves only by the client's sleeps, so its advance is the pacing itself.
  EXPECT_NEAR(rig.clock.now() - 700000000.0, 3 * AcoustIDClient::minInterval, 1e-6);
}

TEST(AcoustIDConfig, TheKeyIsTheUsersOwn) {
  InMemorySettingsStore settings;
  EXPECT_EQ(AcoustIDConfig::apiKey(&settings, std::nullopt), std::nullopt);
  EXPECT_EQ(AcoustIDConfig::apiKey(&settings, std::string(" envKey ")), "envKey");
  EXPECT_TRUE(AcoustIDConfig::setKey("  typedKey-1 ", settings));
  // A key the user typed goes before the one from the environment.
  EXPECT_EQ(AcoustIDConfig::apiKey(&settings, std::string("envKey")), "typedKey-1");
  // A key with a space or a form separator inside is turned down, and the key stored before stays
  // in force, as the check after these two shows.
  EXPECT_FALSE(AcoustIDConfig::setKey("two words", settings));
  EXPECT_FALSE(AcoustIDConfig::setKey("a&client=other", settings));
  EXPECT_EQ(AcoustIDConfig::apiKey(&settings, std::nullopt), "typedKey-1");
  // A blank entry is accepted and means removal: with no environment key either, there is no key
  // left.
  EXPECT_TRUE(AcoustIDConfig::setKey("   ", settings));
  EXPECT_EQ(AcoustIDConfig::apiKey(&settings, std::nullopt), std::nullopt);
  EXPECT_EQ(AcoustIDConfig::baseURL(&settings), "https://api.acoustid.org");
  // The space and the closing slash are both dropped, so that a path such as /v2/lookup can be
  // appended without a double slash.
  settings.setString(std::string(AcoustIDConfig::hostSetting), "http://127.0.0.1:9/ ");
  EXPECT_EQ(AcoustIDConfig::baseURL(&settings), "http://127.0.0.1:9");
}

}  // namespace
}  // namespace orv
