#include "web/rate_limiter.h"

#include <gtest/gtest.h>

#include "support/clock.h"

namespace orv {
namespace {

constexpr double kStart = 700000000.0;

TEST(RateLimiter, HandsOutSlotsAtLeastTheIntervalApart) {
  FakeClock clock(kStart);
  auto limiter = RateLimiter::on(clock, 1.0);
  EXPECT_FALSE(limiter->lastGranted());
  EXPECT_DOUBLE_EQ(limiter->acquire(), kStart);  // the first slot is now: no wait
  EXPECT_DOUBLE_EQ(limiter->acquire(), kStart + 1);
  EXPECT_DOUBLE_EQ(limiter->acquire(), kStart + 2);
  EXPECT_DOUBLE_EQ(clock.now(), kStart + 2);

  // After a quiet spell longer than the interval a caller goes at once.
  clock.advance(5);
  EXPECT_DOUBLE_EQ(limiter->acquire(), kStart + 7);
  EXPECT_DOUBLE_EQ(clock.now(), kStart + 7);
}

TEST(RateLimiter, SlotsAreReservedBeforeTheWait) {
  // A sleep that does not move time: every caller reserves its slot while
  // the previous one is still waiting for its own.
  FakeClock clock(kStart);
  std::vector<std::pair<double, double>> waits;
  RateLimiter limiter(
      1.0, [&] { return clock.now(); },
      [&](double target, double now) { waits.emplace_back(target, now); });
  limiter.acquire();
  limiter.acquire();
  limiter.acquire();
  ASSERT_EQ(waits.size(), 3u);
  EXPECT_EQ(waits[0], std::make_pair(kStart, kStart));
  EXPECT_EQ(waits[1], std::make_pair(kStart + 1, kStart));
  EXPECT_EQ(waits[2], std::make_pair(kStart + 2, kStart));
}

TEST(RateLimiter, HoldOffPushesTheNextSlot) {
  struct Case {
    const char* name;
    bool reserveAhead;  // three slots reserved before the hold-off
    double seconds;
    double expectedNext;  // offset of the next granted slot from the hold-off time
  };
  const Case cases[] = {
      {"five seconds", false, 5, 5},
      {"negative counts as zero", false, -3, 0},
      {"shorter than a reserved slot", true, 0.5, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock(kStart);
    std::vector<double> targets;
    RateLimiter limiter(
        1.0, [&] { return clock.now(); },
        [&](double target, double) { targets.push_back(target); });
    if (c.reserveAhead) {
      for (int i = 0; i < 3; ++i) limiter.acquire();
    }
    auto before = limiter.lastGranted();
    limiter.holdOff(c.seconds);
    if (c.reserveAhead) {
      EXPECT_EQ(limiter.lastGranted(), before);
    }
    EXPECT_DOUBLE_EQ(limiter.acquire(), kStart + c.expectedNext);
  }
}

}  // namespace
}  // namespace orv
