/*
 * Checks how a failed connection is sorted into offline or unreachable, how each kind is worded
 * for the user, and how cut-off lines reach a trace file. The kind comes from the error code and,
 * when given, the system's own view of the connection, and it then picks the status line. Tracing
 * is steered by an environment variable, which the last test changes between calls and clears when
 * done.
 */
#include "pipeline/connection_wait.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testlib/temp_dir.h"

namespace orv {
namespace {

using Kind = ConnectionWait::Kind;
using Code = UrlErrorCode;

TEST(ConnectionWaitKind, KindOfAFailure) {
  struct Case {
    Code code;
    Kind kind;
  };
  const Case cases[] = {
      {Code::notConnectedToInternet, Kind::offline},
      {Code::dataNotAllowed, Kind::offline},
      {Code::internationalRoamingOff, Kind::offline},
      {Code::timedOut, Kind::unreachable},
      {Code::cannotFindHost, Kind::unreachable},
      {Code::cannotConnectToHost, Kind::unreachable},
      {Code::networkConnectionLost, Kind::unreachable},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConnectionWait::kind(c.code), c.kind) << numericValue(c.code);
}

TEST(ConnectionWaitKind, KindFollowsTheSystemWhenItIsOffline) {
  // The system's view works in one direction only: false turns an unreachable code into offline,
  // but true doesn't turn an offline code into unreachable.
  EXPECT_EQ(ConnectionWait::kind(Code::cannotFindHost, true), Kind::unreachable);
  EXPECT_EQ(ConnectionWait::kind(Code::cannotFindHost, false), Kind::offline);
  EXPECT_EQ(ConnectionWait::kind(Code::timedOut, false), Kind::offline);
  EXPECT_EQ(ConnectionWait::kind(Code::notConnectedToInternet, true), Kind::offline);
}

TEST(ConnectionWaitStatus, StatusLines) {
  using ConnectionWait::statusLine;
  EXPECT_EQ(statusLine(Kind::offline, 1, "en_US"),
            "No internet connection.  1 song is waiting and will be identified automatically "
            "once you're back online.  Nothing was changed.");
  EXPECT_EQ(statusLine(Kind::unreachable, 3, "en_US"),
            "Can't reach the music database.  3 songs are waiting and will be tried again "
            "automatically every 30 seconds.  Nothing was changed.");
  // Zero takes the plural, so only a count of 1 gets the singular.
  EXPECT_EQ(statusLine(Kind::unreachable, 0, "en_US"),
            "Can't reach the music database.  0 songs are waiting and will be tried again "
            "automatically every 30 seconds.  Nothing was changed.");
  EXPECT_EQ(statusLine(Kind::offline, 1200, "en_US"),
            "No internet connection.  1,200 songs are waiting and will be identified "
            "automatically once you're back online.  Nothing was changed.");
  // The opening sentence and its two spaces take 25 characters, so the count starts at index 25.
  // Only the digit grouping follows the locale.
  EXPECT_EQ(statusLine(Kind::offline, 1200, "de_DE").substr(25, 5), "1.200");
}

TEST(ConnectionWaitTrace, CutOffLinesAreTimedAndWholeFromManyThreads) {
  test::TempDir dir;
  const std::string trace = dir.file("cutoff.log");
  ::unsetenv(ConnectionWait::cutOffTraceVariable);
  ConnectionWait::logCutOff("nothing", 0);  // unset: nothing written, nothing fails
  EXPECT_FALSE(std::filesystem::exists(trace));

  ::setenv(ConnectionWait::cutOffTraceVariable, dir.file("no-folder/cutoff.log").c_str(), 1);
  // A trace path in a folder that doesn't exist is passed over quietly, and the folder isn't
  // created.
  ConnectionWait::logCutOff("nothing", 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("no-folder")));

  ::setenv(ConnectionWait::cutOffTraceVariable, trace.c_str(), 1);
  // 2001-01-01 plus 12.34 s is 978307212.34 s since 1970.
  ConnectionWait::logCutOff("resume: a\tb", 12.34);
  auto bytes = test::readFile(trace);
  // The time is cut to one decimal, 12.34 giving .3. The tab inside the message is written as
  // backslash and t, so the only real tab is the one between time and text.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "978307212.3\tresume: a\\tb\n");

  // Long lines from many threads make a torn or mixed write likely to show.
  const std::string longLine(3000, 'x');
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&] {
      for (int n = 0; n < 50; ++n) ConnectionWait::logCutOff(longLine, 1);
    });
  }
  // All writers must finish before the variable is cleared and before longLine, which they hold by
  // reference, goes away.
  for (auto& w : writers) w.join();
  ::unsetenv(ConnectionWait::cutOffTraceVariable);
  bytes = test::readFile(trace);
  std::string text(bytes.begin(), bytes.end());
  // Skips the line written before the threads began, which the file still holds because lines are
  // appended.
  std::size_t lines = 0, start = text.find('\n') + 1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Any interleaving breaks this exact match, and ASSERT stops at the first bad line. The time
    // is 978307200 plus 1.
    ASSERT_EQ(text.substr(start, end - start), "978307201.0\t" + longLine);
    ++lines;
    start = end + 1;
  }
  // 8 threads times 50 lines, so none was lost.
  EXPECT_EQ(lines, 400u);
}

}  // namespace
}  // namespace orv
