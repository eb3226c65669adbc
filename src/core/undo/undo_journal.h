#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "undo/journal_operation.h"
#include "undo/sqlite_db.h"

namespace orv {

// The record of every tag write, so that it can be undone, also after a crash:
// a folder holding the SQLite database "undo.sqlite3" (one row per write in the
// table `operations`) and the folder "backups" of verified copies of files as
// they were before their write. Confined to one thread; every change to the
// database is its own write transaction.
//
// The store is defined in undo_journal_store.cpp, the backup room check and
// retention in undo_journal_retention.cpp, and the steps that settle
// interrupted writes at opening in undo_journal_recovery.cpp.
class UndoJournal {
 public:
  using Operation = JournalOperation;
  using OperationStatus = JournalOperationStatus;
  using BackupPolicy = JournalBackupPolicy;
  using PreEditState = JournalPreEditState;
  // Free bytes for backups; absent when not known.
  using AvailableBytes = std::function<std::optional<std::int64_t>()>;

  // The 19 columns of `operations`, in order, as every whole-row SELECT lists them.
  static constexpr const char* kOperationColumns =
      "id, batch_id, created_at, path, volume_id, inode, mode, uid, gid, birthtime, size, "
      "before_sha, expected_after_sha, after_sha, xattrs, backup_path, backup_sha, "
      "backup_bytes, status";
  static constexpr std::int64_t kSchemaVersion = 1;
  // Free space that must remain once a backup is made.
  static constexpr std::int64_t kFreeSpaceMargin = 2'000'000'000;

  // Opens (creating when missing) the journal in `directory`: folders 0700,
  // database 0600, schema set up, interrupted writes settled. Raises the
  // platform's error when a folder cannot be made, and
  // OrvellionError::journalUnavailable when the database cannot be opened or
  // set up, or was written by a newer version.
  UndoJournal(std::string directory, std::int64_t retentionByteCap,
              AvailableBytes availableBytes = {});
  ~UndoJournal();
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;

  const std::string& directory() const { return directory_; }
  const std::string& backupsDir() const { return backupsDir_; }
  std::string databasePath() const;
  std::int64_t retentionByteCap() const { return retentionByteCap_; }
  // The backup file of a row's backup_path: a plain file name inside the
  // backups folder. Absent for anything else ("", ".", "..", a name with "/"),
  // so that a damaged row can never point a removal outside the folder.
  std::optional<std::string> backupFilePath(const std::string& name) const;
  SQLiteDB& db() { return *db_; }

  // --- rows ---------------------------------------------------------------
  std::optional<Operation> operation(std::int64_t id);
  void setStatus(std::int64_t id, OperationStatus status);
  void setStatusAndDropBackupColumns(std::int64_t id, OperationStatus status);
  // Decodes the current row of a statement that selected kOperationColumns.
  static Operation row(const Statement& statement);
  static std::vector<std::uint8_t> encodeXattrs(const Xattrs& attributes);
  static Xattrs decodeXattrs(std::span<const std::uint8_t> bytes);

  // Runs `change` between "BEGIN IMMEDIATE;" and "COMMIT;", rolling back when
  // the change or the commit fails (the rollback's own failure is ignored).
  void writeTransaction(const std::function<void()>& change);

  // --- backup room and retention ------------------------------------------
  // Raises OrvellionError::noRoomForUndoCopy(path) when the free space minus
  // `bytes` would fall below kFreeSpaceMargin; no check when free space is unknown.
  void ensureRoomForBackup(const std::string& path, std::int64_t bytes);
  // Expires the oldest committed backups beyond the cap, never those of `protecting`.
  void enforceRetention(const std::optional<std::string>& protecting);
  std::int64_t sumBackupBytes();
  std::vector<Operation> committedWithBackupOldestFirst(
      const std::optional<std::string>& excludingBatch);

  // --- settling interrupted writes, run at the end of opening --------------
  void recoverInterrupted();
  void reconcileOrphanBackups();
  void removeCrashLeftoverTemps();

 private:
  void initSchema();
  // The stored version text; absent when there is no version row.
  std::optional<std::string> schemaVersionText();
  // The stored version as a number; absent when missing or not a decimal integer.
  std::optional<std::int64_t> schemaVersionValue();

  std::string directory_;
  std::string backupsDir_;
  std::int64_t retentionByteCap_;
  AvailableBytes availableBytes_;
  std::unique_ptr<SQLiteDB> db_;
};

}  // namespace orv
