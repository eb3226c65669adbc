#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/undo/journal_test_files.h"
#include "core/undo/journal_test_rows.h"
#include "support/numbers.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/long_names.h"
#include "testlib/temp_dir.h"
#include "undo/sqlite_db.h"
#include "undo/undo_journal.h"

extern char** environ;

// A real tag write through the journal, killed with SIGKILL at each step of
// the write protocol and inside the tag engine's own rewrite of the MP3 file.
// The writer is this test program started again with only JournalCrashChild
// selected; it tells the parent through a pipe that it reached the step, then
// waits to be killed.
namespace orv {
namespace {

using test::TempDir;
using Status = UndoJournal::OperationStatus;
using Step = UndoJournal::WriteStep;

using test::kCap;
constexpr const char* kStepVariable = "ORV_CRASH_TEST_STEP";
constexpr const char* kJournalVariable = "ORV_CRASH_TEST_JOURNAL";
constexpr const char* kSongVariable = "ORV_CRASH_TEST_SONG";
constexpr const char* kPipeVariable = "ORV_CRASH_TEST_PIPE";
constexpr char kStopped = 's';
constexpr char kFinished = 'f';
// The kill point inside the tag engine: the MP3 file's new bytes are written,
// not yet settled.
constexpr const char* kTagRewrite = "tagRewrite";

constexpr std::array<std::pair<Step, const char*>, 6> kStepNames = {{
    {Step::copied, "copied"},
    {Step::backedUp, "backedUp"},
    {Step::edited, "edited"},
    {Step::markedWritten, "markedWritten"},
    {Step::swapped, "swapped"},
    {Step::beforeCommit, "beforeCommit"},
}};

TagSet newTags() {
  TagSet tags;
  tags.title = "Interrupted";
  tags.artist = "The Journal";
  tags.album = "Crash Tests";
  tags.year = 2024;
  tags.trackNumber = 3;
  tags.trackTotal = 9;
  return tags;
}

void writeNewTags(const std::string& path) {
  FileTagEngine().write(newTags(), path);
}

// The writer. Not a test of its own: it runs only when the parent starts it.
TEST(JournalCrashChild, DISABLED_WriteUntilStopped) {
  const char* stepName = std::getenv(kStepVariable);
  const char* journalFolder = std::getenv(kJournalVariable);
  const char* song = std::getenv(kSongVariable);
  const char* pipeText = std::getenv(kPipeVariable);
  if (!stepName || !journalFolder || !song || !pipeText) GTEST_SKIP() << "started by JournalCrash";
  const int pipe = static_cast<int>(numbers::parseInt(pipeText).value_or(-1));
  auto stop = [pipe] {
    (void)::write(pipe, &kStopped, 1);
    for (;;) ::pause();
  };
  std::optional<Step> stopAt;
  for (const auto& [step, name] : kStepNames) {
    if (std::string_view(name) == stepName) stopAt = step;
  }
  const bool inRewrite = std::string_view(stepName) == kTagRewrite;
  ASSERT_TRUE(stopAt || inRewrite) << stepName;

  UndoJournal journal(journalFolder, kCap, test::unknownFreeSpace);
  journal.setWriteStepObserver([&](Step step) {
    if (step == stopAt) stop();
  });
  const FileTagEngine engine([&](const std::string&) {
    if (inRewrite) stop();
  });
  journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-crash",
                       std::chrono::system_clock::now(),
                       [&](const std::string& path) { engine.write(newTags(), path); });
  (void)::write(pipe, &kFinished, 1);
}

// Starts the writer for `step`; answers its process id and the read end of
// its pipe. Everything the child needs is prepared before the fork.
std::pair<pid_t, int> startWriter(const std::string& step, const std::string& journalFolder,
                                  const std::string& song) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {-1, -1};
  std::string exe = std::filesystem::read_symlink("/proc/self/exe");
  std::vector<std::string> args = {exe, "--gtest_filter=JournalCrashChild.*",
                                   "--gtest_also_run_disabled_tests"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kStepVariable) + "=" + step);
  env.push_back(std::string(kJournalVariable) + "=" + journalFolder);
  env.push_back(std::string(kSongVariable) + "=" + song);
  env.push_back(std::string(kPipeVariable) + "=" + std::to_string(ends[1]));
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::fcntl(ends[1], F_SETFD, 0);  // the write end lives on in the new program
    int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  return {pid, ends[0]};
}

// Waits for the writer to reach its step, then kills it. Answers what went wrong, if anything.
std::optional<std::string> killAtStep(pid_t pid, int pipe) {
  pollfd wait{pipe, POLLIN, 0};
  char got = 0;
  bool stopped = ::poll(&wait, 1, 120'000) == 1 && ::read(pipe, &got, 1) == 1 && got == kStopped;
  ::close(pipe);
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!stopped) {
    return std::string("the writer did not stop at its step (") +
           (got == kFinished ? "it finished" : "status " + std::to_string(status)) + ")";
  }
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
    return "the writer ended otherwise: status " + std::to_string(status);
  }
  return std::nullopt;
}

TEST(JournalCrash, EveryInterruptedWriteIsSettledAndCanBeUndone) {
  struct Point {
    std::string name;
    std::vector<std::string> statusesLeft;  // rows as the kill leaves them
    bool backupLeft;
    bool copyLeft;                  // the hidden copy beside the song
    bool fileReplaced;              // the song holds the new tags
    bool markLeft;                  // the song is still listed in flight
    std::optional<Status> settled;  // absent: the row is aborted at the next opening
    std::string song = "Song.mp3";
  };
  const Point points[] = {
      {"copied", {}, false, true, false, true, std::nullopt},
      {"backedUp", {"pending"}, true, true, false, true, std::nullopt},
      {kTagRewrite, {"pending"}, true, true, false, true, std::nullopt},
      {"edited", {"pending"}, true, true, false, true, std::nullopt},
      {"markedWritten", {"written"}, true, true, false, true, std::nullopt},
      {"swapped", {"written"}, true, false, true, true, Status::committed},
      {"beforeCommit", {"written"}, true, false, true, false, Status::committed},
      // A name too long for a whole copy's name: the copy, cut to fit, is
      // written in place and still found.
      {kTagRewrite, {"pending"}, true, true, false, true, std::nullopt, test::longestName()},
  };
  TempDir dir;
  const std::string master = dir.file("master.mp3");
  ASSERT_TRUE(test::makeAudioFile(master));
  const std::string original = test::sha(master);
  const std::string reference = dir.file("reference.mp3");
  test::copyFile(master, reference);
  writeNewTags(reference);
  const std::string intended = test::sha(reference);
  ASSERT_NE(intended, original);

  for (const Point& point : points) {
    const std::string& name = point.name;
    SCOPED_TRACE(name + " " + point.song);
    const std::string folder = dir.file(std::to_string(&point - points) + "-" + name);
    const std::string music = folder + "/music";
    const std::string song = music + "/" + point.song;
    const std::string journalFolder = folder + "/journal";
    std::filesystem::create_directories(music);
    test::copyFile(master, song);

    auto [pid, pipe] = startWriter(name, journalFolder, song);
    ASSERT_GT(pid, 0);
    std::optional<std::string> problem = killAtStep(pid, pipe);
    ASSERT_FALSE(problem) << *problem;

    // What the kill left: the file is either untouched or fully rewritten.
    EXPECT_EQ(test::sha(song), point.fileReplaced ? intended : original);
    EXPECT_EQ(test::hiddenNamesIn(music).size(), point.copyLeft ? 1u : 0u);
    EXPECT_EQ(test::namesIn(journalFolder + "/backups").size(), point.backupLeft ? 1u : 0u);
    {
      SQLiteDB db(journalFolder + "/undo.sqlite3");
      EXPECT_EQ(test::texts(db, "SELECT status FROM operations;"), point.statusesLeft);
      EXPECT_EQ(test::texts(db, "SELECT path FROM inflight_writes;").size(),
                point.markLeft ? 1u : 0u);
      if (point.statusesLeft == std::vector<std::string>{"written"}) {
        EXPECT_EQ(test::texts(db, "SELECT expected_after_sha FROM operations;"),
                  std::vector<std::string>{intended});
      }
    }

    // The next opening settles it.
    UndoJournal journal(journalFolder, kCap, test::unknownFreeSpace);
    EXPECT_EQ(test::sha(song), point.fileReplaced ? intended : original);
    EXPECT_TRUE(test::hiddenNamesIn(music).empty());
    EXPECT_TRUE(test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty());
    std::vector<UndoJournal::Operation> rows =
        journal.operations({Status::pending, Status::written, Status::committed,
                            Status::needsAttention, Status::orphaned});
    if (!point.settled) {
      EXPECT_TRUE(rows.empty());
      EXPECT_TRUE(test::namesIn(journal.backupsDir()).empty());
    } else {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].status, *point.settled);
      EXPECT_EQ(rows[0].afterSHA, intended);
      EXPECT_EQ(journal.undoSteps(), (std::vector<std::vector<std::int64_t>>{{rows[0].id}}));
      UndoJournal::GroupUndoResult result = journal.undo({rows[0].id}, false);
      EXPECT_EQ(result.restored, std::vector<std::int64_t>{rows[0].id});
      EXPECT_TRUE(result.failed.empty());
      EXPECT_TRUE(test::namesIn(journal.backupsDir()).empty());
    }
    // Either way the song holds its original bytes again, and nothing hidden is left.
    EXPECT_EQ(test::sha(song), original);
    EXPECT_EQ(test::namesIn(music), std::vector<std::string>{point.song});
  }
}

}  // namespace
}  // namespace orv
