#include <gtest/gtest.h>

#include <filesystem>

#include "core/undo/journal_test_files.h"
#include "core/undo/journal_test_rows.h"
#include "safety/atomic_writer.h"
#include "support/hashing.h"
#include "support/uuid.h"
#include "testlib/temp_dir.h"
#include "undo/undo_journal.h"

namespace orv {
namespace {

using test::TempDir;
using Status = UndoJournal::OperationStatus;

using test::kCap;
const std::string kBefore = "audio before the write";
const std::string kAfter = "audio after the write";

enum class Backup { verified, missing, altered, none };
enum class OnDisk { before, after, other, gone };

// An interrupted write, as a crash at some step leaves it, and what opening
// the journal makes of it. A written row is settled by the file's content,
// never by its inode alone: a file system that makes up inode numbers can
// show the replaced file under the old number.
TEST(JournalRecovery, InterruptedWritesAreSettledByTheFileContent) {
  struct Case {
    const char* name;
    Status status;
    Backup backup;
    OnDisk file;
    bool sameInode;
    std::optional<Status> outcome;  // absent: row and backup deleted
  };
  const Case cases[] = {
      {"pending", Status::pending, Backup::verified, OnDisk::before, true, std::nullopt},
      {"not replaced", Status::written, Backup::verified, OnDisk::before, true, std::nullopt},
      {"holds its old bytes again", Status::written, Backup::verified, OnDisk::before, false,
       std::nullopt},
      {"replaced", Status::written, Backup::verified, OnDisk::after, false, Status::committed},
      {"replaced, inode reused", Status::written, Backup::verified, OnDisk::after, true,
       Status::committed},
      {"changed since", Status::written, Backup::verified, OnDisk::other, false,
       Status::needsAttention},
      {"changed in place", Status::written, Backup::verified, OnDisk::other, true,
       Status::needsAttention},
      {"file gone", Status::written, Backup::verified, OnDisk::gone, false, Status::orphaned},
      {"backup gone", Status::written, Backup::missing, OnDisk::after, false,
       Status::needsAttention},
      {"backup altered", Status::written, Backup::altered, OnDisk::before, true,
       Status::needsAttention},
      {"no backup", Status::written, Backup::none, OnDisk::after, false, Status::needsAttention},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string song = dir.file("Song.mp3");
    const std::string folder = dir.file("journal");
    std::int64_t id;
    std::optional<std::string> content;
    {
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      if (c.file != OnDisk::gone) {
        content = c.file == OnDisk::before  ? kBefore
                  : c.file == OnDisk::after ? kAfter
                                            : "audio changed by someone else";
        test::writeFile(song, *content);
      }
      UndoJournal::Operation op;
      op.batchId = "batch-A";
      op.path = song;
      op.inode = c.sameInode ? test::inodeOf(song) : test::inodeOf(song) + 1000;
      op.size = kBefore.size();
      op.beforeSHA = Hashing::sha256Hex(kBefore);
      if (c.status == Status::written) op.expectedAfterSHA = Hashing::sha256Hex(kAfter);
      if (c.backup != Backup::none) {
        op.backupPath = "B.bak";
        op.backupSHA = op.beforeSHA;
        op.backupBytes = static_cast<std::int64_t>(kBefore.size());
      }
      if (c.backup == Backup::verified) test::writeFile(folder + "/backups/B.bak", kBefore);
      if (c.backup == Backup::altered) test::writeFile(folder + "/backups/B.bak", kBefore + "!");
      op.status = c.status;
      id = test::insertOperation(journal, op);
    }
    const bool hadBackupFile = c.backup == Backup::verified || c.backup == Backup::altered;

    UndoJournal journal(folder, kCap, test::unknownFreeSpace);
    std::optional<UndoJournal::Operation> op = journal.operation(id);
    EXPECT_EQ(op ? std::optional(op->status) : std::nullopt, c.outcome);
    EXPECT_EQ(std::filesystem::exists(folder + "/backups/B.bak"), c.outcome && hadBackupFile);
    if (content) {
      EXPECT_EQ(test::textOf(song), *content);
    }

    if (c.outcome == Status::committed) {
      EXPECT_EQ(op->afterSHA, op->expectedAfterSHA);
      EXPECT_EQ(journal.undo({id}, false).restored, std::vector<std::int64_t>{id});
      EXPECT_EQ(test::textOf(song), kBefore);
    }
  }
}

TEST(JournalRecovery, UnreferencedBackupsAndLeftoverCopiesAreRemoved) {
  TempDir dir;
  const std::string folder = dir.file("journal");
  const std::string song = dir.file("Song.mp3");
  const std::string copy = dir.file(AtomicWriter::tempName("Song.mp3", Uuid::random()));
  const std::string bare = dir.file(".Song.mp3.orvellion-" + Uuid::random());
  const std::string othersCopy = dir.file(AtomicWriter::tempName("Other.mp3", Uuid::random()));
  {
    UndoJournal journal(folder, kCap, test::unknownFreeSpace);
    UndoJournal::Operation op;
    op.path = song;
    op.backupPath = "named.bak";
    op.status = Status::committed;
    test::insertOperation(journal, op);
    for (const char* name : {"named.bak", "stray.bak", "notes.txt"}) {
      test::writeFile(folder + "/backups/" + name, "x");
    }
    for (const std::string& path : {song, copy, bare, othersCopy}) test::writeFile(path, "x");
    journal.db().exec("INSERT INTO inflight_writes (path) VALUES ('" + song + "');");
  }
  UndoJournal journal(folder, kCap, test::unknownFreeSpace);
  EXPECT_EQ(test::namesIn(folder + "/backups"),
            (std::vector<std::string>{"named.bak", "notes.txt"}));
  EXPECT_EQ(test::namesIn(dir.path()),
            (std::vector<std::string>{std::filesystem::path(othersCopy).filename(), "Song.mp3",
                                      "journal"}));
  EXPECT_TRUE(test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty());
}

}  // namespace
}  // namespace orv
