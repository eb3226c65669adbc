/*
 * Sends requests to a local server and checks how each outcome is classified, both in the error
 * thrown to the caller and in the NetworkReach record. A transfer that fails throws, whereas an
 * HTTP status comes back as a result, even 404 or 500. Each record is bound before the request
 * because it is never passed to the transport, which has to find it as the current one. The rig
 * supplies the server, the loader and the transport, and a new rig starts with no requests
 * counted.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <vector>

#include "support/orvellion_error.h"
#include "testlib/log_capture.h"
#include "testlib/temp_dir.h"
#include "testlib/transport_rig.h"
#include "web/network_reach.h"

namespace orv {
namespace {

using test::HttpTestServer;
using Reply = HttpTestServer::Reply;

std::string readText(const std::string& path) {
  auto bytes = test::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Hands back the thrown error so that a test can check its kind. Exceptions of other types pass
// through and fail the test.
OrvellionError failureOf(HttpTransport& transport, const std::string& url) {
  try {
    transport.performGETWithRetry(url);
  } catch (const OrvellionError& error) {
    return error;
  }
  // FAIL would not compile here, since it returns without a value. ADD_FAILURE marks the test as
  // failed and carries on, so the error returned below is only a filler, even for a test that
  // expects that very kind.
  ADD_FAILURE() << "expected " << url << " to fail";
  return OrvellionError::musicBrainzLookupFailed("no failure");
}

TEST(TransportErrors, ConnectionFailuresAreOfflineAndRecordedWithTheirCode) {
  test::TransportRig rig;
  rig.server.route("/drop", Reply::dropped());
  test::TempDir dir;
  std::string trace = dir.file("requests.log");
  // The variable belongs to the whole process, so it is unset after the loop; there is no ASSERT
  // in between that could return early and leave it set for later tests.
  setenv("OV_MB_REQUEST_LOG", trace.c_str(), 1);
  test::LogCapture log;

  // A label of 64 characters is longer than DNS allows, so the resolver gives
  // up on this machine: the test never sends a query to a name server.
  const std::string unresolvable = "https://" + std::string(64, 'x') + ".invalid/ws/2/artist";
  struct Case {
    const char* name;
    std::string url;
    UrlErrorCode code;
  };
  const Case cases[] = {
      {"host that does not resolve", unresolvable, UrlErrorCode::cannotFindHost},
      {"closed port", "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/x",
       UrlErrorCode::cannotConnectToHost},
      {"dropped connection", rig.server.url("/drop"), UrlErrorCode::networkConnectionLost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own record: the first failure wins, so a shared one would report
    // cannotFindHost for all three.
    auto record = std::make_shared<NetworkReach::Box>();
    NetworkReach::Binding binding(record);
    OrvellionError error = failureOf(*rig.transport, c.url);
    EXPECT_EQ(error.kind(), OrvellionError::Kind::offline);
    EXPECT_EQ(record->firstFailure(), c.code);
    EXPECT_FALSE(record->gotAnswer());
  }
  unsetenv("OV_MB_REQUEST_LOG");
  // No retries: one trace line and one error log line per GET.
  std::string lines = readText(trace);
  EXPECT_NE(lines.find("\terror -1003\t" + unresolvable + "\n"), std::string::npos);
  EXPECT_NE(lines.find("\terror -1004\t"), std::string::npos);
  EXPECT_NE(lines.find("\terror -1005\t"), std::string::npos);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
  auto errors = log.messages(Log::Level::Error);
  ASSERT_EQ(errors.size(), 3u);
  // rfind from position 0 matches only at the start of the string, which leaves the message text
  // after the code unchecked.
  EXPECT_EQ(errors[0].rfind("GET " + unresolvable + ": URLError -1003 ", 0), 0u);
}

TEST(TransportErrors, TheFirstFailureOfAFileWinsAndAnswersStayMarked) {
  test::TransportRig rig;
  rig.server.route("/drop", Reply::dropped());
  rig.server.route("/ok", Reply::ok("{}"));
  auto record = std::make_shared<NetworkReach::Box>();
  NetworkReach::Binding binding(record);
  // The order matters: a failure, an answer, then another failure. The answer must not clear the
  // first failure, and the drop must neither replace it nor take back the answer.
  failureOf(*rig.transport, "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()));
  rig.transport->performGETWithRetry(rig.server.url("/ok"));
  failureOf(*rig.transport, rig.server.url("/drop"));
  EXPECT_EQ(record->firstFailure(), UrlErrorCode::cannotConnectToHost);
  EXPECT_TRUE(record->gotAnswer());
}

TEST(TransportErrors, ANotFoundIsAnAnswerAndSendsTheClientHeaders) {
  test::TransportRig rig;
  rig.server.route("/missing", Reply::withStatus(404, "{}"));
  auto record = std::make_shared<NetworkReach::Box>();
  NetworkReach::Binding binding(record);
  HttpResult result = rig.transport->performGETWithRetry(rig.server.url("/missing?fmt=json"));
  EXPECT_EQ(result.response.status, 404);
  EXPECT_TRUE(record->gotAnswer());
  // The server matches routes and counts requests by path alone, so "/missing" finds this request
  // although its target keeps the query.
  auto requests = rig.server.requests("/missing");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/missing?fmt=json");
  EXPECT_EQ(requests[0].header("User-Agent"), "Orvellion/1.0.4 ( tests@example.org )");
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
}

// A server error, once the busy retries are over, is the database failing:
// no answer in the per-file record, but a failure of the music database, as
// for a database that cannot be reached. Client errors stay answers.
TEST(TransportErrors, ServerErrorsAreTheDatabaseFailingAndNotAnswers) {
  test::LogCapture log;
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    int status;
    bool answered;
    std::optional<UrlErrorCode> failure;
  };
  // The last scripted reply repeats, so a single 503 answers every retry. In the case that ends
  // with 200, the 503 before it leaves no failure, because only the final outcome is recorded.
  const Case cases[] = {
      {"500", {Reply::withStatus(500)}, 500, false, UrlErrorCode::badServerResponse},
      {"502", {Reply::withStatus(502)}, 502, false, UrlErrorCode::badServerResponse},
      {"503 after every retry",
       {Reply::withStatus(503)},
       503,
       false,
       UrlErrorCode::badServerResponse},
      {"503, then 200", {Reply::withStatus(503), Reply::ok("{}")}, 200, true, std::nullopt},
      {"400", {Reply::withStatus(400)}, 400, true, std::nullopt},
      {"429 after every retry", {Reply::withStatus(429)}, 429, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TransportRig rig;
    rig.server.script("/q", c.replies);
    auto record = std::make_shared<NetworkReach::Box>();
    NetworkReach::Binding binding(record);
    EXPECT_EQ(rig.transport->performGETWithRetry(rig.server.url("/q")).response.status, c.status);
    EXPECT_EQ(record->gotAnswer(), c.answered);
    EXPECT_EQ(record->firstDatabaseFailure(), c.failure);
    // A database failure fills the overall slot too, so both hold the same code.
    EXPECT_EQ(record->firstFailure(), c.failure);
  }
}

TEST(TransportErrors, RedirectsAreFollowedOverSecureLinksOnly) {
  auto settings = test::TransportRig::loaderSettings();
  // Has to be set before the rig is built from these settings. The 4096 bytes of "/huge" exceed
  // it, while the body of "/final" stays far below.
  settings.maxBodyBytes = 1024;
  test::TransportRig rig(settings);
  rig.server.route("/final", Reply::ok("{\"done\":true}"));
  rig.server.redirect("/moved", "/final", 301);
  rig.server.redirect("/insecure", "http://example.com/ws/2/artist");
  rig.server.redirect("/loop", "/loop");
  rig.server.route("/huge", Reply::ok(std::string(4096, 'x')));

  HttpResult followed = rig.transport->performGETWithRetry(rig.server.url("/moved"));
  EXPECT_EQ(followed.response.status, 200);
  // The result carries the address that finally answered, not the one asked for.
  EXPECT_EQ(followed.response.url, rig.server.url("/final"));
  EXPECT_EQ(followed.body.view(), "{\"done\":true}");

  struct Case {
    const char* name;
    const char* path;
    UrlErrorCode code;
    std::size_t requests;
  };
  // The loop counts 6 requests: the first one and five followed redirects. The insecure redirect
  // counts 1, the request that was answered with the redirect itself.
  const Case cases[] = {
      {"plain http to another host", "/insecure", UrlErrorCode::secureConnectionRequired, 1},
      {"endless redirects", "/loop", UrlErrorCode::httpTooManyRedirects, 6},
      {"body over the cap", "/huge", UrlErrorCode::dataLengthExceedsMaximum, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = std::make_shared<NetworkReach::Box>();
    NetworkReach::Binding binding(record);
    OrvellionError error = failureOf(*rig.transport, rig.server.url(c.path));
    // These are lookup failures and not offline, because the server was reached and did reply.
    EXPECT_EQ(error.kind(), OrvellionError::Kind::musicBrainzLookupFailed);
    EXPECT_EQ(record->firstFailure(), c.code);
    EXPECT_EQ(rig.server.requests(c.path).size(), c.requests);
  }

  // Outside tests plain http is refused before anything is sent.
  CurlUrlLoader strict;
  try {
    strict.get({rig.server.url("/final"), {}}, {});
    FAIL() << "plain http was loaded";
  } catch (const UrlError& error) {
    EXPECT_EQ(error.code(), UrlErrorCode::secureConnectionRequired);
  }
  // The one request counted here came from following "/moved" earlier, so the strict loader added
  // none.
  EXPECT_EQ(rig.server.requests("/final").size(), 1u);
}

}  // namespace
}  // namespace orv
