#include "undo/journal_lock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/undo/journal_test_files.h"
#include "core/undo/journal_test_rows.h"
#include "support/orvellion_error.h"
#include "testlib/child_run.h"
#include "testlib/temp_dir.h"
#include "undo/undo_journal.h"

namespace orv {
namespace {

using test::TempDir;
using Step = UndoJournal::WriteStep;

// A running Orvellion in the middle of a write: a forked process that opens
// the journal and stops once the row is written and the song not yet
// replaced, the moment at which an opening would take the write for an
// interrupted one. Answers its process id once it stands there, or -1.
pid_t startWriteAndHoldIt(const std::string& journalFolder, const std::string& song) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    try {
      UndoJournal journal(journalFolder, test::kCap, test::unknownFreeSpace);
      journal.setWriteStepObserver([&](Step step) {
        if (step != Step::markedWritten) return;
        const char there = 's';
        (void)::write(ends[1], &there, 1);
        for (;;) ::pause();
      });
      journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-held",
                           std::chrono::system_clock::now(), test::appending(" edited"));
    } catch (...) {
    }
    ::_exit(3);
  }
  ::close(ends[1]);
  pollfd wait{ends[0], POLLIN, 0};
  char got = 0;
  const bool there = ::poll(&wait, 1, 60'000) == 1 && ::read(ends[0], &got, 1) == 1;
  ::close(ends[0]);
  if (there) return pid;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

void killAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

TEST(JournalLock, ASecondProcessCannotOpenTheJournalWhileTheFirstHoldsIt) {
  TempDir dir;
  const std::string journalFolder = dir.file("journal");
  const std::string music = dir.file("music");
  const std::string song = music + "/Song.mp3";
  std::filesystem::create_directories(music);
  test::writeFile(song, "original audio");

  const pid_t first = startWriteAndHoldIt(journalFolder, song);
  ASSERT_GT(first, 0) << "the first process did not reach its write";
  try {
    UndoJournal second(journalFolder, test::kCap, test::unknownFreeSpace);
    ADD_FAILURE() << "a second process opened the journal";
  } catch (const OrvellionError& error) {
    EXPECT_EQ(error.kind(), OrvellionError::Kind::journalUnavailable);
    EXPECT_EQ(error.message(),
              "The undo history is unavailable: it is in use by another running Orvellion");
  }
  // Nothing of the first's write was settled: its row, backup, in-flight
  // mark and hidden copy are all there.
  {
    SQLiteDB db(journalFolder + "/undo.sqlite3");
    EXPECT_EQ(test::texts(db, "SELECT status FROM operations;"),
              std::vector<std::string>{"written"});
    EXPECT_EQ(test::texts(db, "SELECT path FROM inflight_writes;"), std::vector<std::string>{song});
  }
  EXPECT_EQ(test::namesIn(journalFolder + "/backups").size(), 1u);
  EXPECT_EQ(test::hiddenNamesIn(music).size(), 1u);
  EXPECT_EQ(test::textOf(song), "original audio");

  // Once the first has ended (here: killed), the next opening may settle it.
  killAndReap(first);
  UndoJournal next(journalFolder, test::kCap, test::unknownFreeSpace);
  EXPECT_TRUE(test::texts(next.db(), "SELECT status FROM operations;").empty());
  EXPECT_TRUE(test::namesIn(next.backupsDir()).empty());
  EXPECT_EQ(test::namesIn(music), std::vector<std::string>{"Song.mp3"});
  EXPECT_EQ(test::textOf(song), "original audio");
}

// The application takes the lock before it opens the journal, and tests open
// a journal again and again: the process that holds the lock is never refused,
// whatever spelling of the folder it uses. A child made by fork is another
// process.
TEST(JournalLock, TheHoldingProcessOpensAgainAndAForkedChildDoesNot) {
  TempDir dir;
  const std::string folder = dir.file("data/Orvellion/Undo");
  ASSERT_EQ(JournalLock::acquire(folder), JournalLock::Hold::mine);
  EXPECT_EQ(test::permissionsOf(folder), 0700u);
  EXPECT_EQ(test::permissionsOf(folder + "/" + JournalLock::kFileName), 0600u);
  {
    UndoJournal journal(folder, test::kCap, test::unknownFreeSpace);
    std::filesystem::create_directory_symlink(folder, dir.file("link"));
    UndoJournal sameThroughALink(dir.file("link/"), test::kCap, test::unknownFreeSpace);
  }
  UndoJournal again(folder, test::kCap, test::unknownFreeSpace);

  const int child = test::runInChild(
      [] { return true; }, 77,
      [&] { return JournalLock::acquire(folder) == JournalLock::Hold::another ? 0 : 1; });
  EXPECT_EQ(child, 0) << "the forked child took the lock its parent holds";
}

}  // namespace
}  // namespace orv
