/*
 * Exercises the record of network outcomes that belongs to a task. A Box keeps the first failure
 * that is not a cancellation, a separate first failure for the music database, and a flag for an
 * answer. A Binding makes a Box current for its own scope and restores the previous one at its
 * end, and the task context carries it to worker threads.
 */
#include "web/network_reach.h"

#include <gtest/gtest.h>

#include <thread>

namespace orv {
namespace {

using Code = UrlErrorCode;

TEST(NetworkReach, TheFirstFailureWinsAndCancellationsAreNeverRecorded) {
  struct Case {
    std::vector<Code> noted;
    std::optional<Code> expected;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{Code::cancelled}, std::nullopt},
      {{Code::cancelled, Code::timedOut}, Code::timedOut},
      {{Code::timedOut, Code::notConnectedToInternet}, Code::timedOut},
      {{Code::cannotFindHost, Code::cancelled, Code::networkConnectionLost}, Code::cannotFindHost},
  };
  for (const auto& c : cases) {
    NetworkReach::Box record;
    for (Code code : c.noted) record.noteFailure(code);
    EXPECT_EQ(record.firstFailure(), c.expected);
    EXPECT_FALSE(record.gotAnswer());
    EXPECT_FALSE(record.coverNoAnswer());
  }
}

TEST(NetworkReach, TheDatabaseFailureIsKeptApartFromOtherServices) {
  NetworkReach::Box record;
  record.noteFailure(Code::cancelled, NetworkReach::Service::musicDatabase);
  record.noteFailure(Code::cannotConnectToHost);  // a cover host
  EXPECT_FALSE(record.firstDatabaseFailure());
  // The overall slot already holds the cover host's failure, so this time-out shows only in the
  // database slot; the loss after it changes neither.
  record.noteFailure(Code::timedOut, NetworkReach::Service::musicDatabase);
  record.noteFailure(Code::networkConnectionLost, NetworkReach::Service::musicDatabase);
  EXPECT_EQ(record.firstFailure(), Code::cannotConnectToHost);
  EXPECT_EQ(record.firstDatabaseFailure(), Code::timedOut);
}

TEST(NetworkReach, BindingsNestAndFollowTheTaskToItsWorkers) {
  EXPECT_FALSE(NetworkReach::current());
  auto file = std::make_shared<NetworkReach::Box>();
  auto shared = std::make_shared<NetworkReach::Box>();
  {
    NetworkReach::Binding forFile(file);
    EXPECT_EQ(NetworkReach::current(), file);
    {
      NetworkReach::Binding forSharedRequest(shared);
      EXPECT_EQ(NetworkReach::current(), shared);
      NetworkReach::current()->noteFailure(Code::timedOut);
    }
    EXPECT_EQ(NetworkReach::current(), file);

    // A worker of the same file re-binds the file's context and records into
    // the same record; an unrelated thread sees none.
    TaskContextPtr context = TaskContext::current();
    // Starts non-null, so the null check after the joins proves that the stranger thread stored
    // what it saw.
    std::shared_ptr<NetworkReach::Box> seenByStranger = file;
    std::thread worker([context] {
      TaskScope scope(context);
      NetworkReach::current()->setGotAnswer();
    });
    std::thread stranger([&] { seenByStranger = NetworkReach::current(); });
    // Both joins must come before the check: seenByStranger is written on the other thread without
    // a lock.
    worker.join();
    stranger.join();
    EXPECT_FALSE(seenByStranger);
  }
  EXPECT_FALSE(NetworkReach::current());
  EXPECT_TRUE(file->gotAnswer());
  EXPECT_FALSE(file->firstFailure());  // the inner record kept its own failure
  EXPECT_EQ(shared->firstFailure(), Code::timedOut);
}

}  // namespace
}  // namespace orv
