/*
 * Checks the retry arithmetic against a fixed moment: how a Retry-After value is read as seconds
 * or as an HTTP date, how that date form is read and written, and the back-off delay that draws on
 * both. Times count seconds from 2001, so a date is expected as its distance from kNow. Only the
 * last test uses the system clock, to see a real sleep end on cancellation.
 */
#include "web/http_retry.h"

#include <gtest/gtest.h>

#include "support/clock.h"
#include "support/task_context.h"
#include "web/http_transport.h"

namespace orv {
namespace {

constexpr double kNow = 700000000.0;  // 2023-03-08 20:26:40 UTC

TEST(HTTPRetry, ParsesRetryAfterSecondsAndDates) {
  struct Case {
    std::optional<std::string> value;
    std::optional<double> expected;
  };
  // A date in the past gives 0, but a negative number gives nullopt.
  const Case cases[] = {
      {"120", 120},
      {" 3 ", 3},
      {"0", 0},
      {"1.5", 1.5},
      {"\t7\n", 7},
      {"-5", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"soon", std::nullopt},
      {std::nullopt, std::nullopt},
      {HTTPRetry::formatHttpDate(kNow + 10), 10},
      {HTTPRetry::formatHttpDate(kNow - 3600), 0},
      {"Wed, 08 Mar 2023 20:26:50 GMT", 10},
      {"Wed, 08 Mar 2023 20:26:50 PST", std::nullopt},
      {"Wednesday, 08-Mar-23 20:26:50 GMT", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<absent>"));
    EXPECT_EQ(HTTPRetry::parseRetryAfter(c.value, kNow), c.expected);
  }
}

TEST(HTTPRetry, ReadsTheFixedHttpDateForm) {
  auto date = HTTPRetry::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT");
  ASSERT_TRUE(date);
  // 784111777 counts from 1970; the subtraction moves it to the 2001 epoch.
  EXPECT_DOUBLE_EQ(*date, 784111777.0 - kSecondsFrom1970To2001);

  EXPECT_FALSE(HTTPRetry::parseHttpDate("Sun, 31 Feb 1994 08:49:37 GMT"));
  EXPECT_FALSE(HTTPRetry::parseHttpDate("Sun, 06 nov 1994 08:49:37 GMT"));
  EXPECT_FALSE(HTTPRetry::parseHttpDate("Sun, 06 Nov 1994 24:00:00 GMT"));
  EXPECT_EQ(HTTPRetry::formatHttpDate(784111777.0 - kSecondsFrom1970To2001),
            "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(HTTPRetry, BackoffDoublesRisesToRetryAfterAndIsCapped) {
  struct Case {
    int attempt;
    std::optional<std::string> retryAfter;
    double expected;
  };
  // The doubled delay is raised to a longer Retry-After, then cut to 8: attempt 5 would give 16
  // and yields 8, while "0.5" leaves attempt 2 at 2.
  const Case cases[] = {
      {1, std::nullopt, 1}, {2, std::nullopt, 2}, {3, std::nullopt, 4},
      {4, std::nullopt, 8}, {5, std::nullopt, 8}, {1, "3", 3},
      {2, "0.5", 2},        {1, "30", 8},         {1, HTTPRetry::formatHttpDate(kNow + 5), 5},
      {1, "garbage", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attempt);
    HttpResponse response;
    response.status = 503;
    if (c.retryAfter) response.headers.emplace_back("retry-after", *c.retryAfter);
    EXPECT_DOUBLE_EQ(HttpTransport::backoffDelay(response, c.attempt, kNow), c.expected);
  }
}

TEST(HTTPRetry, RealSleepEndsWhenTheTaskIsCancelled) {
  std::stop_source stop;
  // Cancelled before the sleep starts, so no second thread is needed.
  stop.request_stop();
  CancellationScope scope(stop.get_token());
  double before = Clock::system().now();
  HTTPRetry::realSleep(60);  // would take a minute if the cancellation were missed
  EXPECT_LT(Clock::system().now() - before, 30);
}

}  // namespace
}  // namespace orv
