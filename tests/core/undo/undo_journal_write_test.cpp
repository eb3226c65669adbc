/*
 * These tests drive the journal's write path against real files: performWrite copies a song, backs
 * up the original, runs the caller's edit on a hidden copy, then swaps that copy in and commits a
 * database row. The cases check what the song, the row, the backups folder and the in-flight table
 * look like after success, after failures before the swap and after failures behind it. A step
 * observer, installed before the write, records the order of the steps or injects a failure at one
 * of them. Undo is then run on some of the results to show that a kept backup restores the song's
 * bytes and that a write without one is refused. Fixtures live in a temporary folder, and one test
 * mounts a tiny disk to run out of space for real.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "core/undo/journal_test_files.h"
#include "core/undo/journal_test_rows.h"
#include "safety/atomic_writer.h"
#include "safety/extended_attributes.h"
#include "support/orvellion_error.h"
#include "support/path_parts.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/long_names.h"
#include "testlib/private_mount.h"
#include "testlib/temp_dir.h"
#include "undo/undo_journal.h"

namespace orv {
namespace {

using test::TempDir;
using Status = UndoJournal::OperationStatus;
using Step = UndoJournal::WriteStep;

using test::kCap;
// Half a second is exact in binary floating point, so the stored time can be compared with plain
// equality, while a store that dropped fractions would fail the check.
const JournalTime kWrittenAt = fromUnixSeconds(1700000000.5);

TEST(JournalWrite, CommittedWriteKeepsAVerifiedBackup) {
  TempDir dir;
  const std::string song = dir.file("music/Song.mp3");
  std::filesystem::create_directories(dir.file("music"));
  test::writeFile(song, "original audio");
  // The song's 0640 differs from the 0600 expected of the backup, so the checks below can tell a
  // preserved mode from the private one given to backups.
  ASSERT_EQ(::chmod(song.c_str(), 0640), 0);
  FileIdentityReader::setXattrs({{"user.rating", {'5'}}}, song);
  // Hash and inode are read before the write, because the swap puts another file at this path and
  // the row must describe the one that was replaced.
  const std::string before = test::sha(song);
  const std::uint64_t inode = test::inodeOf(song);

  UndoJournal journal(dir.file("journal"), kCap, test::unknownFreeSpace);
  std::vector<Step> steps;
  journal.setWriteStepObserver([&](Step step) { steps.push_back(step); });
  std::optional<std::int64_t> id = journal.performWrite(
      song, UndoJournal::BackupPolicy::full, "batch-A", kWrittenAt, test::appending(" edited"));
  ASSERT_TRUE(id);
  // The order is the crash protection: the backup exists before the edit runs, and the row is
  // marked written before the swap, so a replaced song has a row from which the next opening can
  // finish the commit.
  EXPECT_EQ(steps, (std::vector<Step>{Step::copied, Step::backedUp, Step::edited,
                                      Step::markedWritten, Step::swapped, Step::beforeCommit}));

  EXPECT_EQ(test::textOf(song), "original audio edited");
  EXPECT_EQ(test::permissionsOf(song), 0640u);
  // The attribute has to be carried over to the copy, since the swap replaces the whole file and
  // not just its contents.
  EXPECT_EQ(FileIdentityReader::listXattrs(song), (Xattrs{{"user.rating", {'5'}}}));

  std::optional<UndoJournal::Operation> op = journal.operation(*id);
  ASSERT_TRUE(op);
  EXPECT_EQ(op->status, Status::committed);
  EXPECT_EQ(op->batchId, "batch-A");
  EXPECT_EQ(toUnixSeconds(op->createdAt), 1700000000.5);
  EXPECT_EQ(op->path, song);
  EXPECT_EQ(op->inode, inode);
  EXPECT_EQ(op->mode, 0640u);
  // The size belongs to the file before the edit: "original audio" is 14 bytes, while the song now
  // holds 21 with the 7 bytes of " edited".
  EXPECT_EQ(op->size, 14u);
  EXPECT_EQ(op->beforeSHA, before);
  EXPECT_EQ(op->afterSHA, test::sha(song));
  EXPECT_EQ(op->expectedAfterSHA, op->afterSHA);
  EXPECT_EQ(op->xattrs, (Xattrs{{"user.rating", {'5'}}}));
  EXPECT_EQ(op->backupBytes, 14);
  EXPECT_EQ(op->backupSHA, before);
  ASSERT_TRUE(op->backupPath);
  // The row stores the backup's path relative to the backups folder, so it has to be joined with
  // that folder before use.
  const std::string backup = journal.backupsDir() + "/" + *op->backupPath;
  EXPECT_EQ(test::sha(backup), before);
  EXPECT_EQ(test::permissionsOf(backup), 0600u);
  EXPECT_EQ(test::namesIn(journal.backupsDir()), std::vector<std::string>{*op->backupPath});

  EXPECT_TRUE(test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty());
  EXPECT_EQ(test::namesIn(dir.file("music")), std::vector<std::string>{"Song.mp3"});
}

// Every failure before the swap leaves the file as it was, no row, no
// backup, no in-flight mark and no hidden copy, and raises the step's failure.
TEST(JournalWrite, FailedWritesLeaveNothingBehind) {
  struct Case {
    const char* name;
    // What the free-space probe reports. With no value the write is not refused for lack of room,
    // so those cases get as far as their edit.
    std::optional<std::int64_t> freeBytes;
    // The edit, given the journal and the song's path.
    std::function<void(UndoJournal&, const std::string& song, const std::string& temp)> edit;
    // Built from the song's path because some errors name it, and the temporary folder differs for
    // each case.
    std::function<OrvellionError(const std::string& song)> expected;
  };
  const Case cases[] = {
      {"foreign edit failure", std::nullopt,
       [](UndoJournal&, const std::string&, const std::string&) {
         // An exception of a foreign type is turned into a tag engine failure that keeps its text,
         // whereas the next case's own error type must come through unchanged.
         throw std::runtime_error("the engine gave up");
       },
       [](const std::string&) { return OrvellionError::tagEngineFailure("the engine gave up"); }},
      {"own edit failure", std::nullopt,
       [](UndoJournal&, const std::string&, const std::string&) {
         throw OrvellionError::ioFailure("disk full");
       },
       [](const std::string&) { return OrvellionError::ioFailure("disk full"); }},
      {"no room for the backup", 1'000'000'000,
       [](UndoJournal&, const std::string&, const std::string&) { FAIL() << "edited"; },
       [](const std::string& song) {
         // The song lies directly in the temporary folder, so its parent plus "/journal" is the
         // journal's folder. A billion free bytes are refused for a 14-byte song, which shows that
         // the check demands a reserve well beyond the backup's size.
         return OrvellionError::noRoomForUndoCopy(song, PathParts::parentFolder(song) + "/journal");
       }},
      {"file changed meanwhile", std::nullopt,
       [](UndoJournal&, const std::string& song, const std::string& temp) {
         test::writeFile(temp, "new tags");
         // The edit itself succeeds here; the song changes behind the journal's back after it was
         // copied. The write must notice this before the swap, or the other program's audio would
         // be lost.
         test::writeFile(song, "someone else's audio");
       },
       [](const std::string& song) { return OrvellionError::fileModifiedDuringWrite(song); }},
      {"row no longer pending", std::nullopt,
       [](UndoJournal& journal, const std::string&, const std::string&) {
         // Each case opens a fresh journal, so this touches just the row of the running write,
         // which is why the expected message says #1. The later check also shows that the row is
         // removed although its status is no longer pending.
         journal.db().exec("UPDATE operations SET status='kept';");
       },
       [](const std::string&) {
         return OrvellionError::journalUnavailable(
             "undo entry #1 was not in the expected 'pending' state; the pre-swap marker was "
             "skipped");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string song = dir.file("Song.mp3");
    test::writeFile(song, "original audio");
    std::optional<std::int64_t> free = c.freeBytes;
    UndoJournal journal(dir.file("journal"), kCap, [free] { return free; });
    try {
      journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-A", kWrittenAt,
                           [&](const std::string& temp) { c.edit(journal, song, temp); });
      // A non-fatal failure, so the checks on leftovers below still run and show what the
      // unexpected write left.
      ADD_FAILURE() << "the write went through";
    } catch (const OrvellionError& e) {
      EXPECT_EQ(e, c.expected(song)) << e.what();
    }
    // In the one case where another program wrote the song, its content must survive; restoring
    // the original would destroy that work.
    std::string expectedContent =
        std::string(c.name) == "file changed meanwhile" ? "someone else's audio" : "original audio";
    EXPECT_EQ(test::textOf(song), expectedContent);
    EXPECT_TRUE(test::texts(journal.db(), "SELECT id FROM operations;").empty());
    EXPECT_TRUE(test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty());
    EXPECT_TRUE(test::namesIn(journal.backupsDir()).empty());
    EXPECT_EQ(test::namesIn(dir.path()), (std::vector<std::string>{"Song.mp3", "journal"}));
  }
}

// The undo history lives on another disk than the song, and that disk is
// short of room, then full: every write is refused before the song is
// touched, and both messages name the history's folder, not a code.
TEST(JournalWrite, AShortOrFullHistoryDiskIsNamedAndNothingChanges) {
  TempDir dir;
  const std::string song = dir.file("Song.mp3");
  test::writeFile(song, "original audio");
  const std::string historyDisk = dir.file("history");
  std::filesystem::create_directories(historyDisk);
  const std::string folder = historyDisk + "/Undo";
  // The report lies beside the mount point, not under it, so it does not use up the tiny disk and
  // can be read once the mounted part has ended.
  const std::string report = dir.file("report.txt");
  const int result = test::runWithPrivateMount(
      historyDisk, "tmpfs",
      [&]() -> int {
        std::ofstream out(report);
        // No probe is passed, unlike in the other tests, so the journal judges the room on the
        // mounted disk by itself. It is opened before the disk is filled, as it needs space for
        // its own database.
        UndoJournal journal(folder, kCap);
        auto refusal = [&]() -> std::string {
          try {
            journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-A", kWrittenAt,
                                 test::appending(" edited"));
          } catch (const OrvellionError& e) {
            return e.message();
          }
          return "the write went through";
        };
        // A disk of 1 MB keeps far less than the room kept beside backups.
        out << refusal() << "\n";
        // Then nothing is left on it.
        std::ofstream filler(historyDisk + "/filler", std::ios::binary);
        // Blocks of 64 KiB are written until the stream fails. The 1 MiB disk would hold sixteen
        // of them when empty, and the journal's files already take some of that, so the loop ends
        // quickly.
        const std::string block(65536, 'x');
        while (filler.write(block.data(), block.size())) {
        }
        filler.close();
        out << refusal() << "\n";
        // A full disk must refuse new writes without making the open database unusable.
        out << (journal.databaseAnswers() ? "answers" : "does not answer") << "\n";
        return 0;
      },
      "size=1m");
  if (result == test::kMountUnavailable) GTEST_SKIP() << "no private tmpfs here";
  ASSERT_EQ(result, 0);
  std::ifstream in(report);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The two refusals differ: the first comes from the room check for the backup, the second from a
  // history that cannot be written at all. Each message must stay on one line, because the report
  // is read back line by line.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Not changed: the disk that holds the undo history (" + folder +
                    ") is too full to keep an Undo copy of this song.  Free up some space on that "
                    "disk, then apply again.",
                "The undo history is unavailable: the disk that holds it (" + folder +
                    ") is full.  Free up some space on that disk.",
                "answers"}));
  EXPECT_EQ(test::textOf(song), "original audio");
  EXPECT_EQ(test::namesIn(dir.path()),
            (std::vector<std::string>{"Song.mp3", "history", "report.txt"}));
}

TEST(JournalWrite, WithoutBackupTheRowCommitsButCannotBeUndone) {
  TempDir dir;
  const std::string song = dir.file("Song.mp3");
  test::writeFile(song, "original audio");
  UndoJournal journal(dir.file("journal"), kCap, test::unknownFreeSpace);
  std::optional<std::int64_t> id = journal.performWrite(
      song, UndoJournal::BackupPolicy::none, "batch-A", kWrittenAt, test::appending("!"));
  ASSERT_TRUE(id);
  auto op = journal.operation(*id);
  EXPECT_EQ(op->status, Status::committed);
  // The backup fields are absent, not empty or zero, so a row without a backup cannot be mistaken
  // for one with an empty backup.
  EXPECT_EQ(op->backupPath, std::nullopt);
  EXPECT_EQ(op->backupSHA, std::nullopt);
  EXPECT_EQ(op->backupBytes, std::nullopt);
  EXPECT_TRUE(test::namesIn(journal.backupsDir()).empty());
  EXPECT_TRUE(journal.undoSteps().empty());

  // The row is not offered as an undo step, but its id can still be passed in. Undo then reports
  // the failure for that operation in its result instead of throwing, and leaves the edited song
  // alone.
  UndoJournal::GroupUndoResult result = journal.undo({*id}, false);
  EXPECT_TRUE(result.restored.empty());
  ASSERT_EQ(result.failed.size(), 1u);
  EXPECT_EQ(result.failed[0].orvellionError(), OrvellionError::noBackupForUndo(song));
  EXPECT_EQ(test::textOf(song), "original audio!");
}

// Once the copy has replaced the file, no failure fails the write: a commit
// that cannot be made (another program holds the database) or a folder flush
// that fails right after the swap leaves the row written and the result
// absent; the next opening commits the row, and its undo works.
TEST(JournalWrite, AReplacedFileIsCommittedAtTheNextOpening) {
  struct Case {
    const char* name;
    Step at;
  };
  for (const Case& c : {Case{"database held by another program", Step::beforeCommit},
                        Case{"folder flush failed after the swap", Step::swapped}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string song = dir.file("Song.mp3");
    test::writeFile(song, "original audio");
    const std::string before = test::sha(song);
    // Declared outside the inner block so that the second connection, opened inside the observer,
    // keeps its lock after the observer returns and until the rollback below.
    std::optional<SQLiteDB> other;
    {
      UndoJournal journal(dir.file("journal"), kCap, test::unknownFreeSpace);
      journal.setWriteStepObserver([&](Step step) {
        if (step != c.at) return;
        if (step == Step::swapped) throw OrvellionError::ioFailure("fsync failed");
        other.emplace(journal.databasePath());
        // SQLite lets one connection write at a time, so this lock makes the commit that follows
        // fail. The song has already been swapped by then.
        other->exec("BEGIN EXCLUSIVE;");
      });
      EXPECT_EQ(journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-A", kWrittenAt,
                                     test::appending(" edited")),
                std::nullopt);
      EXPECT_EQ(test::textOf(song), "original audio edited");
      // The lock must go before the journal is reopened, or the recovery could not commit either.
      // In the folder flush case there is no second connection.
      if (other) other->exec("ROLLBACK;");
      EXPECT_EQ(test::texts(journal.db(), "SELECT status FROM operations;"),
                std::vector<std::string>{"written"});
      // The backup has to outlive the failed commit, because the undo after reopening restores
      // from it.
      EXPECT_EQ(test::namesIn(journal.backupsDir()).size(), 1u);
    }
    // The first journal is closed at the end of the block above, so the commit seen from here on
    // is made by the opening itself, without a further call.
    UndoJournal reopened(dir.file("journal"), kCap, test::unknownFreeSpace);
    EXPECT_EQ(reopened.undoSteps(), (std::vector<std::vector<std::int64_t>>{{1}}));
    EXPECT_EQ(reopened.operation(1)->afterSHA, test::sha(song));
    EXPECT_EQ(reopened.undo({1}, false).restored, std::vector<std::int64_t>{1});
    EXPECT_EQ(test::sha(song), before);
    EXPECT_EQ(test::namesIn(dir.path()), (std::vector<std::string>{"Song.mp3", "journal"}));
  }
}

// A song whose name leaves no room for a whole hidden copy's name, up to one
// as long as a name may be, is written by the tag engine through the journal
// and undone; every hidden copy fits the folder and none is left.
TEST(JournalWrite, LongNamesAreWrittenAndUndone) {
  TempDir dir;
  const std::string master = dir.file("master.mp3");
  // The tag engine needs real audio to parse, so the plain text used by the other tests would not
  // do. It is made once and copied for each name.
  ASSERT_TRUE(test::makeAudioFile(master));
  const FileTagEngine engine;
  TagSet tags;
  tags.title = "Kystlinje";
  for (const std::string& name : {test::longJapaneseName(), test::longestName()}) {
    SCOPED_TRACE(name.size());
    // Folders are told apart by the length of the name, so the names in this list must differ in
    // length to get a folder and a journal of their own.
    const std::string music = dir.file("music-" + std::to_string(name.size()));
    std::filesystem::create_directories(music);
    const std::string song = music + "/" + name;
    test::copyFile(master, song);
    const std::string original = test::sha(song);

    UndoJournal journal(dir.file("journal-" + std::to_string(name.size())), kCap,
                        test::unknownFreeSpace);
    std::set<std::string> copies;
    // The same hidden copy may be seen at several steps, and the set keeps it once. The observer
    // stays installed during the undo, so that copy's name is caught as well.
    journal.setWriteStepObserver([&](Step) {
      for (const std::string& copy : test::hiddenNamesIn(music)) copies.insert(copy);
    });
    std::optional<std::int64_t> id =
        journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-A", kWrittenAt,
                             [&](const std::string& temp) { engine.write(tags, temp); });
    ASSERT_TRUE(id);
    EXPECT_EQ(engine.read(song).title, "Kystlinje");
    EXPECT_EQ(test::namesIn(music), std::vector<std::string>{name});

    EXPECT_EQ(journal.undo({*id}, false).restored, std::vector<std::int64_t>{*id});
    EXPECT_EQ(test::sha(song), original);
    EXPECT_EQ(test::namesIn(music), std::vector<std::string>{name});

    EXPECT_EQ(copies.size(), 2u) << "one copy for the write, one for the undo";
    for (const std::string& copy : copies) {
      // The limit counts bytes, not characters, as does size(): a Japanese character usually takes
      // three bytes in UTF-8, so a name can reach 255 with about 85 of them.
      EXPECT_LE(copy.size(), 255u) << copy;
      // Even when shortened to fit, a copy's name must still be recognisable as belonging to this
      // song.
      EXPECT_TRUE(AtomicWriter::isOwnTemp(copy, name)) << copy;
    }
  }
}
}  // namespace
}  // namespace orv
