/*
 * Runs several callers of one HttpTransport on their own threads against a local test server and
 * checks when they share a GET that is already in flight. The server holds its reply while the
 * callers line up, so each test fixes who asks and who waits before anything is answered. Every
 * caller carries its own stop token and network record, and hands back an Outcome through a
 * future. The tests then compare those outcomes with the requests the server counted and, in some
 * cases, with the lines of the request log.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <thread>

#include "support/orvellion_error.h"
#include "testlib/temp_dir.h"
#include "testlib/transport_rig.h"
#include "web/network_reach.h"

namespace orv {
namespace {

using test::HttpTestServer;
using Reply = HttpTestServer::Reply;

// What one caller ended with, and what its own network record learned.
struct Outcome {
  // Once call() has finished, one of these two is set: the result when the GET returned, the error
  // when it threw an OrvellionError.
  std::optional<HttpResult> result;
  std::optional<OrvellionError> error;
  std::shared_ptr<NetworkReach::Box> record = std::make_shared<NetworkReach::Box>();
};

// Starts a caller on its own thread, as a file of a run would, with its own
// network record and cancellation.
std::future<Outcome> call(HttpTransport& transport, std::string url, std::stop_token stop = {}) {
  // The transport is captured by reference while the URL and token are copied, so the rig must
  // outlive the future. Declaring the rig first ensures this, because a future from std::async
  // waits for its thread when it is destroyed.
  return std::async(std::launch::async, [&transport, url, stop] {
    Outcome outcome;
    CancellationScope cancellation(stop);
    NetworkReach::Binding binding(outcome.record);
    try {
      outcome.result = transport.performGETWithRetry(url);
    } catch (const OrvellionError& error) {
      // Any other exception type is not caught here; the future keeps it and get() throws it again
      // in the test.
      outcome.error = error;
    }
    return outcome;
  });
}

void waitForWaiters(HttpTransport& transport, const std::string& url, std::size_t count) {
  // Polls for at least ten seconds before giving up. The loop ends at `count` or more, but the
  // check after it wants the exact number, so an extra waiter fails too.
  for (int i = 0; i < 10000 && transport.sharedGETs().waiting(url) < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(transport.sharedGETs().waiting(url), count);
}

// Three callers of one URL: the first one's request is held at the server
// until the other two wait for it.
std::vector<Outcome> threeCallersAtOnce(test::TransportRig& rig, const std::string& path) {
  // The order matters: the server holds before the first call, and the others start only once that
  // request has arrived, so outcome 0 belongs to the asker. Two waiters are expected from three
  // callers because the asker is not counted. Releasing sooner could let the answer arrive before
  // the others had joined.
  std::string url = rig.server.url(path);
  rig.server.hold();
  std::vector<std::future<Outcome>> calls;
  calls.push_back(call(*rig.transport, url));
  EXPECT_TRUE(rig.server.waitForRequests(path, 1));
  calls.push_back(call(*rig.transport, url));
  calls.push_back(call(*rig.transport, url));
  waitForWaiters(*rig.transport, url, 2);
  rig.server.release();
  std::vector<Outcome> outcomes;
  for (auto& c : calls) outcomes.push_back(c.get());
  return outcomes;
}

class TransportSharing : public ::testing::Test {
 protected:
  // SetUp runs before the test body, so the variable is in place before a rig is built.
  void SetUp() override { setenv("OV_MB_REQUEST_LOG", trace_.c_str(), 1); }
  void TearDown() override { unsetenv("OV_MB_REQUEST_LOG"); }
  std::vector<std::string> traceLines() {
    std::vector<std::string> lines;
    // A log that was never created reads as no lines, which is how a test can see that nothing was
    // logged.
    if (access(trace_.c_str(), F_OK) != 0) return lines;
    auto bytes = test::readFile(trace_);
    std::string text(bytes.begin(), bytes.end());
    for (std::size_t start = 0; start < text.size();) {
      auto end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  // Must stay above trace_, whose initializer uses it: members are initialized in the order they
  // are declared.
  test::TempDir dir_;
  std::string trace_ = dir_.file("requests.log");
};

TEST_F(TransportSharing, IdenticalRequestsInFlightAreMadeOnceAndAnsweredToAll) {
  test::TransportRig rig;
  rig.server.route("/artist", Reply::ok(R"({"id":"a1"})").header("ETag", "v1"));
  auto outcomes = threeCallersAtOnce(rig, "/artist");

  EXPECT_EQ(rig.server.requests("/artist").size(), 1u);
  for (const auto& outcome : outcomes) {
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->body.view(), R"({"id":"a1"})");
    EXPECT_EQ(outcome.result->response.header("etag"), "v1");
    // The two waiters never reached the server themselves, yet their own records must still show
    // an answer.
    EXPECT_TRUE(outcome.record->gotAnswer());
    EXPECT_FALSE(outcome.record->firstFailure());
  }
  auto lines = traceLines();
  // The log counts requests made, not callers served, so three callers leave one line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\t200\t" + rig.server.url("/artist")), std::string::npos);
}

TEST_F(TransportSharing, OnlyAnswersUnder500OtherThan429AreShared) {
  HttpRetryPolicy noBusyRetries;
  // With one attempt per caller, an expected count of 3 means one request from each of the three
  // callers, not retries by a single one.
  noBusyRetries.maxAttempts = 1;
  struct Case {
    const char* name;
    Reply reply;
    std::size_t requests;
  };
  // A count of 1 means the waiters took the asker's answer. A 404 belongs there, since it is an
  // answer like any other.
  const Case cases[] = {
      {"200", Reply::ok("{}"), 1},        {"404", Reply::withStatus(404), 1},
      {"500", Reply::withStatus(500), 3}, {"503", Reply::withStatus(503), 3},
      {"429", Reply::withStatus(429), 3}, {"dropped connection", Reply::dropped(), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case keeps the requests of earlier cases out of the count for "/q".
    test::TransportRig rig(test::TransportRig::loaderSettings(), noBusyRetries);
    rig.server.route("/q", c.reply);
    auto outcomes = threeCallersAtOnce(rig, "/q");
    // Not shared: every waiter asked again for itself, one after the other.
    EXPECT_EQ(rig.server.requests("/q").size(), c.requests);
    for (const auto& outcome : outcomes) {
      if (c.reply.drop) {
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), OrvellionError::Kind::offline);
        EXPECT_EQ(outcome.record->firstFailure(), UrlErrorCode::networkConnectionLost);
        EXPECT_EQ(outcome.record->firstDatabaseFailure(), UrlErrorCode::networkConnectionLost);
      } else {
        // A 429 shows that sharing and recording are separate: it is not shared, yet it counts as
        // an answer and leaves no database failure, while a 503 leaves badServerResponse.
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(outcome.result->response.status, c.reply.status);
        // A server error is the database failing, in each caller's record.
        const bool serverError = c.reply.status >= 500;
        EXPECT_EQ(outcome.record->gotAnswer(), !serverError);
        EXPECT_EQ(outcome.record->firstDatabaseFailure(),
                  serverError ? std::optional(UrlErrorCode::badServerResponse) : std::nullopt);
      }
    }
  }
}

TEST_F(TransportSharing, ACancelledCallerStopsWaitingAtOnceWithoutStoppingTheOthers) {
  test::TransportRig rig;
  rig.server.route("/group", Reply::ok("{}"));
  std::string url = rig.server.url("/group");
  rig.server.hold();
  auto asker = call(*rig.transport, url);
  ASSERT_TRUE(rig.server.waitForRequests("/group", 1));
  std::stop_source stopWaiter;
  auto waiter = call(*rig.transport, url, stopWaiter.get_token());
  auto other = call(*rig.transport, url);
  // Both must be waiting before the stop is requested, or the test could cancel a caller that had
  // not yet joined.
  waitForWaiters(*rig.transport, url, 2);

  stopWaiter.request_stop();
  // The waiter returns while the asker's request is still held at the server.
  ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  Outcome stopped = waiter.get();
  ASSERT_TRUE(stopped.error);
  EXPECT_EQ(stopped.error->kind(), OrvellionError::Kind::musicBrainzLookupFailed);
  // Being cancelled is neither an answer nor a network failure, so the record stays empty both
  // ways.
  EXPECT_FALSE(stopped.record->gotAnswer());
  EXPECT_FALSE(stopped.record->firstFailure());

  rig.server.release();
  EXPECT_EQ(asker.get().result->response.status, 200);
  EXPECT_EQ(other.get().result->response.status, 200);
  // Still one request: the remaining waiter took the asker's answer and did not ask again.
  EXPECT_EQ(rig.server.requests("/group").size(), 1u);
}

TEST_F(TransportSharing, ACallerCancelledBeforehandMakesNoRequest) {
  test::TransportRig rig;
  rig.server.route("/r", Reply::ok("{}"));
  std::stop_source stop;
  stop.request_stop();
  Outcome outcome = call(*rig.transport, rig.server.url("/r"), stop.get_token()).get();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind(), OrvellionError::Kind::musicBrainzLookupFailed);
  EXPECT_TRUE(rig.server.requests().empty());
  EXPECT_TRUE(traceLines().empty());
  // The URL must not stay marked as being asked for after a caller that gave up.
  EXPECT_FALSE(rig.transport->sharedGETs().isAsking(rig.server.url("/r")));
}

TEST_F(TransportSharing, AnAskerCancelledMidTransferStopsAtOnceAndRecordsNothing) {
  test::TransportRig rig;
  rig.server.route("/long", Reply::ok("{}"));
  rig.server.hold();
  std::stop_source stop;
  auto asker = call(*rig.transport, rig.server.url("/long"), stop.get_token());
  ASSERT_TRUE(rig.server.waitForRequests("/long", 1));
  stop.request_stop();
  // The server is still holding its reply, so only the cancellation can end this call in time.
  ASSERT_EQ(asker.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  Outcome outcome = asker.get();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind(), OrvellionError::Kind::musicBrainzLookupFailed);
  EXPECT_FALSE(outcome.record->firstFailure());  // a cancellation says nothing of the network
  rig.server.release();
  auto lines = traceLines();
  // Unlike a caller cancelled beforehand, this one had sent its request, so one log line remains,
  // with an error in place of the status.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\terror -999\t"), std::string::npos);
}

}  // namespace
}  // namespace orv
