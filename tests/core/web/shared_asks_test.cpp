#include "web/shared_asks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace orv {
namespace {

using Table = SharedAsks<std::string>;
using Kind = Table::Turn::Kind;

// Waits until `count` callers wait for the key (the table's own count).
void waitForTableWaiters(const Table& table, const std::string& key, std::size_t count) {
  for (int i = 0; i < 10000 && table.waiting(key) < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(table.waiting(key), count);
}

std::future<Table::Turn> turnAsync(Table& table, const std::string& key,
                                   std::stop_token stop = {}) {
  return std::async(std::launch::async, [&table, key, stop] { return table.turn(key, stop); });
}

TEST(SharedAsks, ALoneCallerAsksEveryTime) {
  Table table;
  EXPECT_EQ(table.turn("k").kind, Kind::ask);
  EXPECT_TRUE(table.isAsking("k"));
  EXPECT_EQ(table.turn("other").kind, Kind::ask);  // other keys never wait
  table.finish("k", "answer", false);
  table.finish("k", "late", false);  // no ask under way: nothing happens
  EXPECT_FALSE(table.isAsking("k"));
  EXPECT_EQ(table.turn("k").kind, Kind::ask);  // not a cache
}

TEST(SharedAsks, WaitersGetTheAnswerOrAreToldToAskAgain) {
  for (bool again : {false, true}) {
    SCOPED_TRACE(again ? "again" : "shared");
    Table table;
    ASSERT_EQ(table.turn("k").kind, Kind::ask);
    std::vector<std::future<Table::Turn>> waiters;
    for (int i = 0; i < 3; ++i) waiters.push_back(turnAsync(table, "k"));
    waitForTableWaiters(table, "k", 3);
    table.finish("k", "body", again);
    for (auto& waiter : waiters) {
      Table::Turn turn = waiter.get();
      if (again) {
        EXPECT_EQ(turn.kind, Kind::again);
        EXPECT_FALSE(turn.answer);
      } else {
        EXPECT_EQ(turn.kind, Kind::answered);
        EXPECT_EQ(turn.answer, "body");
      }
    }
    // Told to ask again, the first to come back becomes the asker.
    EXPECT_EQ(table.turn("k").kind, Kind::ask);
  }
}

TEST(SharedAsks, ACancelledWaiterLeavesAtOnceAndTheOthersStay) {
  Table table;
  ASSERT_EQ(table.turn("k").kind, Kind::ask);
  std::stop_source cancelMe;
  auto leaving = turnAsync(table, "k", cancelMe.get_token());
  auto staying = turnAsync(table, "k");
  waitForTableWaiters(table, "k", 2);

  cancelMe.request_stop();
  // Answered while the ask is still under way.
  ASSERT_EQ(leaving.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(leaving.get().kind, Kind::cancelled);
  EXPECT_EQ(table.waiting("k"), 1u);
  EXPECT_TRUE(table.isAsking("k"));

  table.finish("k", "body", false);
  EXPECT_EQ(staying.get().answer, "body");
}

TEST(SharedAsks, AnAlreadyCancelledCallerNeverWaits) {
  Table table;
  std::stop_source stop;
  stop.request_stop();
  // With nobody asking it becomes the asker (and owes a finish).
  EXPECT_EQ(table.turn("k", stop.get_token()).kind, Kind::ask);
  EXPECT_EQ(table.turn("k", stop.get_token()).kind, Kind::cancelled);
  EXPECT_EQ(table.waiting("k"), 0u);
  table.finish("k", "body", false);
}

}  // namespace
}  // namespace orv
