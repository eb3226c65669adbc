/*
 * Checks when the transport sends a request again, how long it waits first, and what it logs and
 * records. Busy answers (429 and 503) back off and retry, read-only POSTs do the same after a drop
 * or a server error, and a time-out gets a single immediate retry. Back-off waits run on the rig's
 * virtual clock and are collected in transportWaits, so they cost no real time; only the loader's
 * request time-out is real.
 */
#include <gtest/gtest.h>

#include "support/orvellion_error.h"
#include "testlib/log_capture.h"
#include "testlib/transport_rig.h"
#include "web/http_retry.h"
#include "web/network_reach.h"

namespace orv {
namespace {

using test::HttpTestServer;
using Reply = HttpTestServer::Reply;

TEST(TransportRetry, BusyAnswersAreRetriedWithDoublingWaitsThenGivenUp) {
  test::TransportRig rig;
  test::LogCapture log;
  rig.server.route("/busy", Reply::withStatus(503, "busy"));
  HttpResult result = rig.transport->performGETWithRetry(rig.server.url("/busy"));

  EXPECT_EQ(result.response.status, 503);  // the caller judges the status
  EXPECT_EQ(rig.server.requests("/busy").size(), 4u);
  // Four attempts leave three gaps. They add up to 7 s, well inside the 20 s budget, so here the
  // number of attempts ends the retries and not the time.
  EXPECT_EQ(rig.transportWaits(), (std::vector<double>{1, 2, 4}));
  auto info = log.messages(Log::Level::Default);
  ASSERT_EQ(info.size(), 3u);
  // The dashes stand for the X-RateLimit headers, which this reply does not send.
  EXPECT_EQ(info[0], "GET " + rig.server.url("/busy") +
                         ": HTTP 503 busy (who -, remaining -) \u2014 retry 1/4 in 1.000000s");
  EXPECT_EQ(log.messages(Log::Level::Error),
            std::vector<std::string>{"GET " + rig.server.url("/busy") +
                                     ": HTTP 503 after 4 attempt(s) \u2014 giving up"});
  for (const auto& record : log.records()) EXPECT_EQ(record.category, "musicbrainz");
}

TEST(TransportRetry, AReadOnlyQueryIsAskedAgainAfterADropOrAServerError) {
  struct Case {
    const char* name;
    bool readOnly;
    std::vector<Reply> replies;
    std::size_t requests;
    int status;  // 0: the transfer fails
  };
  // The last scripted reply repeats, so one drop stands for a drop on every attempt.
  const Case cases[] = {
      {"read-only, answered in the end",
       true,
       {Reply::dropped(), Reply::withStatus(500), Reply::withStatus(502), Reply::ok("{}")},
       4,
       200},
      {"read-only, dropped every time", true, {Reply::dropped()}, 4, 0},
      {"read-only, a client error is an answer", true, {Reply::withStatus(400)}, 1, 400},
      {"a drop is not asked again otherwise", false, {Reply::dropped()}, 1, 0},
      {"a server error is not asked again otherwise", false, {Reply::withStatus(500)}, 1, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TransportRig rig(test::TransportRig::loaderSettings(), {}, c.readOnly);
    rig.server.script("/q", c.replies);
    auto record = std::make_shared<NetworkReach::Box>();
    NetworkReach::Binding binding(record);
    // Stays 0 when the POST throws, which is how a case marks a failed transfer.
    int status = 0;
    try {
      status = rig.transport->performPOSTWithRetry(rig.server.url("/q"), "a=1").response.status;
    } catch (const OrvellionError& error) {
      EXPECT_EQ(error.kind(), OrvellionError::Kind::offline);
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(rig.server.requests("/q").size(), c.requests);
    // The same back-off as a busy answer, inside the same budget.
    const std::vector<double> waits = {1, 2, 4};
    // There is one wait fewer than requests: 4 requests give {1, 2, 4} and 1 request gives an
    // empty list. A case must expect between 1 and 4 requests, or the end iterator would leave the
    // vector.
    EXPECT_EQ(rig.transportWaits(),
              std::vector<double>(waits.begin(), waits.begin() + (c.requests - 1)));
    // Only a failure that ends the request is recorded.
    EXPECT_EQ(record->firstFailure().has_value(), c.status == 0 || c.status >= 500);
  }
}

TEST(TransportRetry, RetryAfterIsCappedAndKeptInsideTheTimeBudget) {
  test::TransportRig rig;
  rig.server.route("/slow-down", Reply::withStatus(429)
                                     .header("Retry-After", "30")
                                     .header("X-RateLimit-Who", "client")
                                     .header("X-RateLimit-Remaining", "0"));
  rig.transport->performGETWithRetry(rig.server.url("/slow-down"));
  // 8 s at most per wait; the third wait is cut to the 4 s left of 20.
  EXPECT_EQ(rig.transportWaits(), (std::vector<double>{8, 8, 4}));
  // The last request still goes out, although the waits have used up the whole budget: 8 + 8 + 4 =
  // 20.
  EXPECT_EQ(rig.server.requests("/slow-down").size(), 4u);
}

// Makes every transfer take `seconds` of virtual time.
class SlowLoader : public UrlLoader {
 public:
  // The clock is held by reference and must outlive the loader.
  SlowLoader(std::shared_ptr<UrlLoader> inner, FakeClock& clock, double seconds)
      : inner_(std::move(inner)), clock_(clock), seconds_(seconds) {}
  HttpResult get(const HttpRequest& request, std::stop_token stop) override {
    // Time moves before the reply is fetched, so the transport already finds it spent when it
    // weighs a retry.
    clock_.advance(seconds_);
    return inner_->get(request, stop);
  }

 private:
  std::shared_ptr<UrlLoader> inner_;
  FakeClock& clock_;
  double seconds_;
};

TEST(TransportRetry, ABusyAnswerAfterTheBudgetIsNotRetried) {
  test::TransportRig rig;
  rig.server.route("/late", Reply::withStatus(503));
  // Shares the rig's loader, limiter and settings, but each transfer costs 21 virtual seconds.
  // That is past the 20 s budget, so the first 503 goes straight back to the caller. Any wait
  // would fail the test from inside the sleep function.
  HttpTransport transport(
      std::make_shared<SlowLoader>(rig.loader, rig.clock, 21), rig.limiter,
      rig.transport->settings(), [&] { return rig.clock.now(); },
      [](double) { FAIL() << "no wait expected"; });
  EXPECT_EQ(transport.performGETWithRetry(rig.server.url("/late")).response.status, 503);
  EXPECT_EQ(rig.server.requests("/late").size(), 1u);
}

TEST(TransportRetry, RetryAfterPushesEveryCallersNextSlot) {
  struct Case {
    int status;
    bool asDate;
  };
  for (const Case& c : {Case{429, false}, Case{503, true}, Case{429, true}, Case{503, false}}) {
    SCOPED_TRACE(std::to_string(c.status) + (c.asDate ? " date" : " seconds"));
    test::TransportRig rig;
    double busyAt = rig.clock.now();
    // An HTTP date holds whole seconds only, so the exact wait of 5 below relies on the rig's
    // clock starting on a whole second.
    std::string retryAfter = c.asDate ? HTTPRetry::formatHttpDate(busyAt + 5) : "5";
    rig.server.script(
        "/x", {Reply::withStatus(c.status).header("Retry-After", retryAfter), Reply::ok("{}")});
    // Another caller of the same limiter asks for a slot while the busy GET waits.
    double otherCallersSlot = 0;
    // Runs just before the transport's own wait. The limiter must already be held off by then, or
    // this caller would get a slot earlier than busyAt + 5.
    rig.beforeSleep = [&](double) { otherCallersSlot = rig.limiter->acquire(); };

    HttpResult result = rig.transport->performGETWithRetry(rig.server.url("/x"));
    EXPECT_EQ(result.response.status, 200);
    EXPECT_EQ(rig.transportWaits(), std::vector<double>{5});
    EXPECT_DOUBLE_EQ(otherCallersSlot, busyAt + 5);
    // The retry itself comes after the other caller's slot.
    EXPECT_GE(*rig.limiter->lastGranted(), busyAt + 6);
    EXPECT_EQ(rig.server.requests("/x").size(), 2u);
  }
}

TEST(TransportRetry, ATimeOutIsTriedOnceMoreWithoutBackoff) {
  auto settings = test::TransportRig::loaderSettings();
  // Far shorter than the delay of 3 on the late replies, so those attempts time out while the
  // undelayed "{}" gets through.
  settings.requestTimeout = 0.3;
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    bool succeeds;
  };
  const Case cases[] = {
      {"second try answers", {Reply::ok("late").after(3), Reply::ok("{}")}, true},
      {"twice timed out", {Reply::ok("late").after(3)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TransportRig rig(settings);
    test::LogCapture log;
    rig.server.script("/t", c.replies);
    auto record = std::make_shared<NetworkReach::Box>();
    NetworkReach::Binding binding(record);
    if (c.succeeds) {
      EXPECT_EQ(rig.transport->performGETWithRetry(rig.server.url("/t")).body.view(), "{}");
      EXPECT_FALSE(record->firstFailure());  // the retried time-out is not recorded
      EXPECT_TRUE(record->gotAnswer());
    } else {
      try {
        rig.transport->performGETWithRetry(rig.server.url("/t"));
        FAIL() << "expected a time-out";
      } catch (const OrvellionError& error) {
        // A time-out has its own kind, apart from the offline error of a dropped connection.
        EXPECT_EQ(error.kind(), OrvellionError::Kind::requestTimedOut);
      }
      EXPECT_EQ(record->firstFailure(), UrlErrorCode::timedOut);
      EXPECT_FALSE(record->gotAnswer());
      // Two transfers timed out, but only the one that ends the request is logged as an error.
      EXPECT_EQ(log.messages(Log::Level::Error).size(), 1u);
    }
    EXPECT_EQ(rig.server.requests("/t").size(), 2u);  // one extra try, never more
    EXPECT_TRUE(rig.transportWaits().empty());
    // The same single line is expected in both cases, because it is written before the second try,
    // whatever that try brings.
    EXPECT_EQ(
        log.messages(Log::Level::Default),
        std::vector<std::string>{"GET " + rig.server.url("/t") + ": timed out - trying once more"});
  }
}

}  // namespace
}  // namespace orv
