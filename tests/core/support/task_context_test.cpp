/*
 * Checks values and cancellation that follow a task instead of being passed as arguments. Bindings
 * and scopes act on the current thread's context from construction to destruction, so the braces
 * in these tests decide what is visible. Another thread sees that context only after it is handed
 * over and entered with a TaskScope.
 */
#include "support/task_context.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace orv {
namespace {

const TaskLocal<std::string> songName;
const TaskLocal<int> attemptNumber;

TEST(TaskContext, NestedBindingsHideOuterOnesUntilTheyEnd) {
  EXPECT_FALSE(songName.get());
  {
    TaskLocal<std::string>::Binding outer(songName, "outer");
    TaskLocal<int>::Binding number(attemptNumber, 7);
    EXPECT_EQ(songName.get(), "outer");
    {
      TaskLocal<std::string>::Binding inner(songName, "inner");
      EXPECT_EQ(songName.get(), "inner");
      EXPECT_EQ(attemptNumber.get(), 7);  // other values stay visible
    }
    EXPECT_EQ(songName.get(), "outer");
  }
  EXPECT_FALSE(songName.get());
  EXPECT_FALSE(attemptNumber.get());
}

TEST(TaskContext, WorkerThreadsSeeOnlyTheContextTheyBind) {
  TaskLocal<std::string>::Binding binding(songName, "song.mp3");
  // The context is taken on this thread while the binding is alive; the worker can't look it up
  // for itself.
  TaskContextPtr context = TaskContext::current();

  std::optional<std::string> unbound, rebound, afterScope;
  std::thread worker([&] {
    unbound = songName.get();
    {
      TaskScope scope(context);
      rebound = songName.get();
    }
    afterScope = songName.get();
  });
  // The worker writes the three results by reference, so they may be read only after the join.
  worker.join();
  EXPECT_FALSE(unbound);
  EXPECT_EQ(rebound, "song.mp3");
  EXPECT_FALSE(afterScope);
}

TEST(TaskContext, ConcurrentTasksKeepTheirOwnValues) {
  std::optional<std::string> seen[3];
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([i, &seen] {
      TaskLocal<std::string>::Binding binding(songName, "file" + std::to_string(i));
      // Yielding while the binding is held lets the threads overlap, so a value shared between
      // them would show up as a wrong name.
      for (int n = 0; n < 1000; ++n) std::this_thread::yield();
      seen[i] = songName.get();
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i], "file" + std::to_string(i));
}

TEST(TaskContext, CancellationReachesInnerScopesButNotOuterOnes) {
  EXPECT_FALSE(TaskContext::currentStopToken().stop_possible());
  std::stop_source run, file;
  CancellationScope runScope(run.get_token());
  TaskContextPtr runContext = TaskContext::current();
  {
    CancellationScope fileScope(file.get_token());
    file.request_stop();
    EXPECT_TRUE(TaskContext::isCancelled());
  }
  EXPECT_FALSE(TaskContext::isCancelled());  // stopping one file leaves the run going

  // The source is a temporary, so nothing can stop this token itself; the cancellation seen below
  // can only come from the run.
  CancellationScope fileScope(std::stop_source().get_token());
  TaskLocal<int>::Binding number(attemptNumber, 1);
  EXPECT_FALSE(TaskContext::isCancelled());
  run.request_stop();
  EXPECT_TRUE(TaskContext::isCancelled());
  // The context saved before the request reports it as well, so a stop reaches contexts already
  // handed out.
  EXPECT_TRUE(runContext->stopToken().stop_requested());

  // A context made under a task that is already cancelled starts cancelled.
  CancellationScope late(std::stop_source().get_token());
  EXPECT_TRUE(TaskContext::isCancelled());
}

}  // namespace
}  // namespace orv
