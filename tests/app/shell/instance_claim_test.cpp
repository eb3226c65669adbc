#include "shell/instance_claim.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;
using Lock = InstanceClaim::Lock;
using Outcome = InstanceClaim::Outcome;

// What taking the lock answers, call after call; the last answer stays.
std::function<Lock()> lockAnswering(std::vector<Lock> answers) {
  auto calls = std::make_shared<std::size_t>(0);
  return [answers, calls] { return answers[std::min((*calls)++, answers.size() - 1)]; };
}

// The later start runs on this thread, so the running one (listening here
// too) cannot answer: its main loop is held the whole time, as by a long
// write. Whatever the outcome, the running one never adds the later start's
// files afterwards: they are either opened by the later start itself or
// reported as not added.
TEST(InstanceClaim, TheLockDecidesWhoRunsAndARunningOneThatDoesNotAnswerGetsNothing) {
  const Lock another = Lock::another;
  struct Case {
    const char* name;
    std::vector<Lock> lock;
    bool runningListens;
    Outcome outcome;
  };
  const Case cases[] = {
      {"the lock is free", {Lock::mine}, false, Outcome::owner},
      {"the lock cannot be taken and nobody listens", {Lock::unknown}, false, Outcome::owner},
      // The running one's undo history left the locked path.
      {"the lock is free and the running one does not answer", {Lock::mine}, true, Outcome::busy},
      {"the lock cannot be taken and the running one does not answer",
       {Lock::unknown},
       true,
       Outcome::busy},
      {"the running one does not answer", {another}, true, Outcome::busy},
      {"the running one cannot be reached", {another}, false, Outcome::unreachable},
      {"the running one ends while it does not answer",
       {another, another, another, Lock::mine},
       true,
       Outcome::owner},
      {"the running one ends and did not listen",
       {another, another, another, Lock::mine},
       false,
       Outcome::owner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString name = folder.filePath("instance");
    SingleInstance running(name);
    QByteArrayList got;
    QObject::connect(&running, &SingleInstance::launched,
                     [&](const QByteArrayList& paths) { got = paths; });
    if (c.runningListens) {
      ASSERT_TRUE(running.listen());
    }

    SingleInstance later(name);
    const auto outcome =
        InstanceClaim::settle(later, lockAnswering(c.lock), {{"/m/a.mp3"}, {}}, 1500ms, 500ms);
    EXPECT_EQ(outcome, c.outcome);
    // An owner listens for the starts after it, unless the running one still does.
    if (outcome == Outcome::owner && !c.runningListens) {
      QLocalSocket probe;
      probe.connectToServer(name);
      EXPECT_TRUE(probe.waitForConnected(1000));
    }
    QTest::qWait(500);
    EXPECT_TRUE(got.isEmpty()) << got.join(", ").toStdString();
  }
}

// A running one takes the files once its main loop turns, whatever taking
// the lock answered the later start: its undo history may have left the path
// that the later start locked (its data folder renamed or moved), or be
// reached by another.
TEST(InstanceClaim, ARunningOneThatAnswersLateTakesTheFiles) {
  struct Case {
    const char* name;
    Lock lock;
    std::chrono::seconds held;
  };
  for (const Case& c : {Case{"the lock is held by the running one", Lock::another, 3s},
                        Case{"the lock was free", Lock::mine, 2s},
                        Case{"the lock could not be taken", Lock::unknown, 6s}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString name = folder.filePath("instance");
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QByteArrayList got;
    QByteArray startupId;
    QObject::connect(&running, &SingleInstance::launched,
                     [&](const QByteArrayList& paths, const LaunchNotice& notice) {
                       got = paths;
                       startupId = notice.startupId;
                     });
    std::atomic<bool> done = false;
    Outcome outcome = Outcome::busy;
    std::thread later([&] {
      SingleInstance instance(name);
      outcome = InstanceClaim::settle(instance, lockAnswering({c.lock}),
                                      {{"/m/a.mp3", "/m/b.flac"}, {"launcher-1", {}}}, 30s);
      done = true;
    });
    // The running one's main loop is held for a while, then turns.
    std::this_thread::sleep_for(c.held);
    EXPECT_FALSE(done);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    later.join();
    EXPECT_EQ(outcome, Outcome::handedOver);
    EXPECT_EQ(got, (QByteArrayList{"/m/a.mp3", "/m/b.flac"}));
    EXPECT_EQ(startupId, "launcher-1");
  }
}

}  // namespace
}  // namespace orv
