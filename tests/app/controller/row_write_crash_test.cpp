#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "controller/journal_access.h"
#include "controller/row_write.h"
#include "safety/file_identity_reader.h"
#include "safety/stamped_tag_reads.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/temp_dir.h"

// A row's write killed at each point of the write protocol: the song holds
// either its old bytes or its new ones, never a mixture, and the next start
// settles the journal so that the song can be undone or was never changed.
namespace orv {
namespace {

using Step = UndoJournal::WriteStep;

std::int64_t plentyOfRoom() {
  return std::int64_t{1} << 40;
}

TagSet proposal() {
  TagSet tags;
  tags.title = "Interrupted";
  tags.artist = "The Journal";
  tags.album = "Crash";
  tags.trackNumber = 3;
  return tags;
}

// Forks a writer that stops (and waits to be killed) at `step`; answers
// whether it reached it. The child does nothing but the write.
bool writeAndKillAt(Step step, const std::string& journalFolder, const std::string& song) {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    JournalAccess journal = JournalAccess::open(journalFolder, plentyOfRoom);
    if (!journal.isOpen()) ::_exit(2);
    journal.journal()->setWriteStepObserver([&](Step reached) {
      if (reached != step) return;
      const char stopped = 's';
      (void)::write(ends[1], &stopped, 1);
      for (;;) ::pause();
    });
    StampedTagReads reads(std::make_shared<FileTagEngine>());
    reads.read(song);
    RowWrite write;
    write.path = song;
    write.tags = proposal();
    write.readStamp = reads.stampOf(song);
    write.batchId = RowWrite::newBatchId();
    write.at = std::chrono::system_clock::now();
    write.songName = "Song";
    (void)write.run(journal, FileTagEngine());
    ::_exit(3);
  }
  ::close(ends[1]);
  pollfd wait{ends[0], POLLIN, 0};
  char got = 0;
  const bool stopped = ::poll(&wait, 1, 120'000) == 1 && ::read(ends[0], &got, 1) == 1;
  ::close(ends[0]);
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return stopped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(RowWriteCrash, EveryKillPointLeavesTheOldOrTheNewFileAndIsSettledAtTheNextStart) {
  struct Point {
    Step step;
    bool replaced;  // the kill comes after the swap
  };
  const Point points[] = {
      {Step::copied, false},        {Step::backedUp, false}, {Step::edited, false},
      {Step::markedWritten, false}, {Step::swapped, true},   {Step::beforeCommit, true},
  };
  test::TempDir dir;
  for (const std::string ext : {"mp3", "flac", "m4a"}) {
    const std::string master = dir.file("master." + ext);
    ASSERT_TRUE(test::makeAudioFile(master));
    const std::string original = FileIdentityReader::sha256Hex(master);
    const std::string reference = dir.file("reference." + ext);
    test::copyFile(master, reference);
    FileTagEngine().write(proposal(), reference);
    const std::string intended = FileIdentityReader::sha256Hex(reference);

    int n = 0;
    for (const Point& point : points) {
      SCOPED_TRACE(ext + " at point " + std::to_string(n));
      const std::string folder = dir.file(ext + std::to_string(n++));
      const std::string music = folder + "/music";
      const std::string song = music + "/Song." + ext;
      std::filesystem::create_directories(music);
      test::copyFile(master, song);

      ASSERT_TRUE(writeAndKillAt(point.step, folder + "/journal", song));
      EXPECT_EQ(FileIdentityReader::sha256Hex(song), point.replaced ? intended : original);

      // The next start: the journal settles what the kill left.
      JournalAccess journal = JournalAccess::open(folder + "/journal", plentyOfRoom);
      ASSERT_TRUE(journal.isOpen()) << journal.refusal();
      EXPECT_EQ(FileIdentityReader::sha256Hex(song), point.replaced ? intended : original);
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(music)) {
        names.push_back(entry.path().filename());
      }
      EXPECT_EQ(names, std::vector<std::string>{"Song." + ext}) << "no hidden copy is left";
      const auto steps = journal.journal()->undoSteps();
      if (point.replaced) {
        ASSERT_EQ(steps.size(), 1u);
        const auto undone = journal.journal()->undo(steps[0], false);
        EXPECT_EQ(undone.restored, steps[0]);
      } else {
        EXPECT_TRUE(steps.empty());
      }
      EXPECT_EQ(FileIdentityReader::sha256Hex(song), original);
    }
  }
}

}  // namespace
}  // namespace orv
