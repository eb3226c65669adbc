/*
 * Checks the two limits on undo backups: the free space that must remain when one is made, and the
 * total size past which old ones expire. Rows are inserted directly instead of by real song
 * writes, so a test picks batch, status and recorded size, then runs the space check or a
 * retention pass and reads rows and files back. The journal's second constructor argument is the
 * cap in bytes, 0 meaning none, and the third supplies the free space.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "core/undo/journal_test_rows.h"
#include "support/orvellion_error.h"
#include "testlib/temp_dir.h"
#include "undo/undo_journal.h"

namespace orv {
namespace {

using test::TempDir;
using Status = UndoJournal::OperationStatus;

// A committed row with a backup file of `bytes` bytes (the file holds a
// short stand-in; only the recorded size counts).
std::int64_t committedBackup(UndoJournal& journal, const std::string& batch, std::int64_t bytes,
                             const std::string& backupName, Status status = Status::committed) {
  UndoJournal::Operation op;
  op.batchId = batch;
  op.path = "/music/" + backupName + ".mp3";
  op.beforeSHA = std::string(64, '0');
  op.backupPath = backupName;
  op.backupSHA = std::string(64, '0');
  op.backupBytes = bytes;
  op.status = status;
  // A name that would leave the backups folder has no path here, so its row goes in without a
  // file.
  if (auto file = journal.backupFilePath(backupName)) test::writeFile(*file, "backup");
  return test::insertOperation(journal, op);
}

bool exists(const std::string& path) {
  return std::filesystem::exists(path);
}

TEST(BackupRoom, FreeSpaceMustKeepTheMargin) {
  struct Case {
    std::optional<std::int64_t> free;
    std::int64_t size;
    bool room;
  };
  // The margin is 2,000,000,000 bytes: 2.5e9 free less 5e8 leaves exactly that and passes, less
  // 6e8 leaves 1.9e9 and fails. It applies even to a size of 0, and in the last row size plus
  // margin would overflow 64 bits.
  const Case cases[] = {
      {2'500'000'000, 400'000'000, true},
      {2'500'000'000, 500'000'000, true},  // exactly the margin left
      {2'500'000'000, 600'000'000, false},
      {100, 0, false},
      {std::nullopt, std::numeric_limits<std::int64_t>::max(), true},  // unknown: no check
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    UndoJournal journal(dir.path(), 0, [&] { return c.free; });
    if (c.room) {
      EXPECT_NO_THROW(journal.ensureRoomForBackup("/music/a.mp3", c.size));
    } else {
      try {
        journal.ensureRoomForBackup("/music/a.mp3", c.size);
        ADD_FAILURE() << "room for " << c.size;
      } catch (const OrvellionError& e) {
        EXPECT_EQ(e, OrvellionError::noRoomForUndoCopy("/music/a.mp3", dir.path()));
        // The disk named is the undo history's, which may not be the song's.
        EXPECT_NE(e.message().find("the disk that holds the undo history (" + dir.path() + ")"),
                  std::string::npos)
            << e.message();
      }
    }
  }
}

TEST(BackupRoom, WithoutAProviderTheVolumeIsAsked) {
  TempDir dir;
  UndoJournal journal(dir.path(), 0);
  // A size of 0 still needs the margin, so this passes only where the temporary folder's disk has
  // that much free.
  EXPECT_NO_THROW(journal.ensureRoomForBackup("/music/a.mp3", 0));
  EXPECT_THROW(
      journal.ensureRoomForBackup("/music/a.mp3", std::numeric_limits<std::int64_t>::max()),
      OrvellionError);
}

TEST(Retention, ExpiresOldestBackupsOutsideTheCurrentBatch) {
  TempDir dir;
  UndoJournal journal(dir.path(), 100);
  std::int64_t a = committedBackup(journal, "A", 60, "a.bak");
  std::int64_t b = committedBackup(journal, "B", 50, "b.bak");
  std::int64_t undone = committedBackup(journal, "Z", 500, "z.bak", Status::undone);
  std::int64_t c = committedBackup(journal, "C", 30, "c.bak");
  // The sum is 60 + 50 + 30; the undone row's 500 is not counted. Expiring A alone brings 140 down
  // to 80, under the cap of 100, so B survives although it is older than the current batch.
  EXPECT_EQ(journal.sumBackupBytes(), 140);

  journal.enforceRetention("C");
  auto expired = journal.operation(a);
  EXPECT_EQ(expired->status, Status::expired);
  EXPECT_EQ(expired->backupPath, std::nullopt);
  EXPECT_EQ(expired->backupBytes, std::nullopt);
  EXPECT_FALSE(exists(journal.backupsDir() + "/a.bak"));
  for (auto [id, name] : {std::pair{b, "b.bak"}, std::pair{c, "c.bak"}}) {
    EXPECT_EQ(journal.operation(id)->status, Status::committed) << name;
    EXPECT_TRUE(exists(journal.backupsDir() + "/" + name)) << name;
  }
  EXPECT_EQ(journal.operation(undone)->status, Status::undone);
  EXPECT_EQ(journal.sumBackupBytes(), 80);
}

TEST(Retention, NeverExpiresTheCurrentBatchOrWithoutACap) {
  TempDir dir;
  {
    UndoJournal journal(dir.file("one"), 100);
    std::int64_t id = committedBackup(journal, "C", 150, "c.bak");
    // 150 is over the cap of 100, but the only row belongs to the batch being kept, so the total
    // stays above the cap.
    journal.enforceRetention("C");
    EXPECT_EQ(journal.operation(id)->status, Status::committed);
    EXPECT_EQ(journal.sumBackupBytes(), 150);
  }
  {
    UndoJournal journal(dir.file("two"), 0);
    std::int64_t old = committedBackup(journal, "A", 1'000'000, "a.bak");
    committedBackup(journal, "B", 1'000'000, "b.bak");
    journal.enforceRetention("B");
    EXPECT_EQ(journal.operation(old)->status, Status::committed);
  }
}

TEST(Retention, ADamagedBackupNameNeverRemovesAnythingOutside) {
  TempDir dir;
  UndoJournal journal(dir.file("journal"), 10);
  test::writeFile(dir.file("precious.mp3"), "keep me");
  std::int64_t id = committedBackup(journal, "A", 50, "../../precious.mp3");
  // From journal/backups the damaged name leads to this very file. Seven bytes are "keep me"; the
  // helper's "backup" would have left six.
  ASSERT_EQ(test::readFile(dir.file("precious.mp3")).size(), 7u);
  committedBackup(journal, "B", 5, "b.bak");
  // 50 + 5 is over the cap of 10, so A has to expire: the row changes state even though its name
  // gives no file to remove.
  journal.enforceRetention("B");
  EXPECT_EQ(journal.operation(id)->status, Status::expired);
  EXPECT_TRUE(exists(dir.file("precious.mp3")));
}

}  // namespace
}  // namespace orv
