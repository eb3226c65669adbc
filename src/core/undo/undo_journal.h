#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "safety/atomic_writer.h"
#include "support/orvellion_error.h"
#include "undo/journal_operation.h"
#include "undo/missing_song.h"
#include "undo/song_mount.h"
#include "undo/sqlite_db.h"

namespace orv {

// The record of every tag write, so that it can be undone, also after a crash:
// a folder holding the SQLite database "undo.sqlite3" (one row per write in the
// table `operations`) and the folder "backups" of verified copies of files as
// they were before their write. Confined to one thread; every change to the
// database is its own write transaction.
//
// The store is defined in undo_journal_store.cpp, the backup room check and
// retention in undo_journal_retention.cpp, the write protocol in
// undo_journal_write.cpp, undo and set-aside in undo_journal_undo.cpp, the
// disks the files were written on in undo_journal_mounts.cpp, and the steps
// that settle interrupted writes at opening in undo_journal_recovery.cpp.
class UndoJournal {
 public:
  using Operation = JournalOperation;
  using OperationStatus = JournalOperationStatus;
  using BackupPolicy = JournalBackupPolicy;
  using PreEditState = JournalPreEditState;
  // Free bytes for backups; absent when not known.
  using AvailableBytes = std::function<std::optional<std::int64_t>()>;
  // Changes the hidden copy whose path it is given; may raise.
  using Edit = AtomicWriter::Edit;

  // A verified backup copy: its file name in the backups folder, its digest
  // and its size.
  struct BackupCopy {
    std::string rel;
    std::string sha;
    std::int64_t bytes = 0;
  };

  // One row whose undo failed, with the failure as it was raised (an
  // OrvellionError, or the platform's error when a file could not be read).
  struct UndoFailure {
    std::int64_t id = 0;
    std::exception_ptr error;
    // The failure as the application's error: a foreign failure becomes
    // ioFailure carrying its description.
    OrvellionError orvellionError() const;
  };

  // What an undo did: rows restored and rows not, in the order processed.
  // A row in `unrecorded` is also in `restored`: its file holds its bytes
  // from before the write again, but the row could not be marked undone (or
  // its backup freed); the next opening records it.
  struct GroupUndoResult {
    std::vector<std::int64_t> restored;
    std::vector<UndoFailure> failed;
    std::vector<UndoFailure> unrecorded;
  };

  // Raised by restore once the file holds its bytes from before the write
  // again and the row could not be marked undone or its backup freed: the
  // file is back, its in-flight mark stays, and the next opening (or the
  // next write or restore of the file) records the undo. Carries the
  // record's failure.
  class UndoNotRecorded : public OrvellionError {
   public:
    explicit UndoNotRecorded(OrvellionError cause) : OrvellionError(std::move(cause)) {}
  };

  // The points of a write between which the process may die. A test observer
  // (setWriteStepObserver) is told of each as it is reached, so that crash
  // tests can stop the process there and check what the next opening settles.
  // A restore tells `edited` once its hidden copy holds the backup's bytes,
  // and `swapped` once that copy has replaced the file.
  enum class WriteStep {
    copied,         // the hidden copy exists; no row yet
    backedUp,       // the backup is verified and the row is pending
    edited,         // the copy is edited; the row is still pending
    markedWritten,  // the row is written; the file is not yet replaced
    swapped,        // the copy has replaced the file; the row is still written
    beforeCommit,   // the writer is done; the row is about to be committed
  };
  using WriteStepObserver = std::function<void(WriteStep)>;

  // The 19 columns of `operations`, in order, as every whole-row SELECT lists them.
  static constexpr const char* kOperationColumns =
      "id, batch_id, created_at, path, volume_id, inode, mode, uid, gid, birthtime, size, "
      "before_sha, expected_after_sha, after_sha, xattrs, backup_path, backup_sha, "
      "backup_bytes, status";
  static constexpr std::int64_t kSchemaVersion = 1;
  // Free space that must remain once a backup is made.
  static constexpr std::int64_t kFreeSpaceMargin = 2'000'000'000;

  // Opens (creating when missing) the journal in `directory`: its lock taken
  // for the rest of the process (JournalLock), folders 0700, database 0600,
  // schema set up, interrupted writes settled. Raises the platform's error
  // when a folder or the lock file cannot be made, and
  // OrvellionError::journalUnavailable when another process holds the lock,
  // or the database cannot be opened or set up, or was written by a newer
  // version.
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
  // The database still answers a read of its rows. A closed connection, or a
  // file that is no longer a database or is damaged, does not; a failure of
  // one row's write leaves it answering.
  bool databaseAnswers() noexcept;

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
  // Raises OrvellionError::noRoomForUndoCopy(path, directory()) when the free
  // space minus `bytes` would fall below kFreeSpaceMargin; no check when free
  // space is unknown.
  void ensureRoomForBackup(const std::string& path, std::int64_t bytes);
  // Expires the oldest committed backups beyond the cap, never those of `protecting`.
  void enforceRetention(const std::optional<std::string>& protecting);
  std::int64_t sumBackupBytes();
  std::vector<Operation> committedWithBackupOldestFirst(
      const std::optional<std::string>& excludingBatch);

  // --- the write protocol --------------------------------------------------
  // Rewrites `path` through the atomic writer with `edit`, recording a
  // verified backup and a row that says at every instant how far the write
  // got. Answers the row's id once the row is committed; absent when the
  // file was replaced but the row could not be committed (it is settled at
  // the next opening). Raises the failure of any step before the file was
  // replaced; the file is then untouched and the row is gone.
  std::optional<std::int64_t> performWrite(const std::string& path, BackupPolicy backup,
                                           const std::string& batchId, JournalTime at,
                                           const Edit& edit);
  // Opens a pending row (after the room check and a verified backup when the
  // policy asks for one); answers its id.
  std::int64_t openEntry(const PreEditState& state, BackupPolicy policy, const std::string& batchId,
                         JournalTime at);
  void markWritten(std::int64_t id, const std::string& expectedAfterSHA);
  // Commits the row, then runs retention protecting its batch.
  void commitEntry(std::int64_t id, const std::string& afterSHA);
  // Moves a written row to committed with the digest the file now has; a row
  // that is no longer written raises journalUnavailable with `notWritten()`.
  void markCommitted(std::int64_t id, const std::string& afterSHA,
                     const std::function<std::string()>& notWritten);
  // Deletes the row and its backup file; never raises.
  void abortEntry(std::int64_t id) noexcept;
  // Lists `path` in inflight_writes while `body` runs. A mark already there
  // was kept from an interrupted write whose folder could not be reached, or
  // from an undo that put the file back but could not record it: that undo
  // is recorded first, and the hidden copies are cleared before the mark
  // goes. After a failed body the mark stays while a hidden copy is left
  // that cannot be removed, and after a body that raised UndoNotRecorded.
  void trackingInflight(const std::string& path, const std::function<void()>& body);
  // Copies `source` into a new backup file, flushes it and checks that its
  // digest is `expectedSHA`.
  BackupCopy writeBackup(const std::string& source, const std::string& expectedSHA);
  // Tests only: told of each step of every later write and restore.
  void setWriteStepObserver(WriteStepObserver observer) { stepObserver_ = std::move(observer); }

  // --- undo, restore and set-aside -----------------------------------------
  // The committed rows that still have a backup, grouped by batch (ids
  // ascending), the groups ordered by their newest row, oldest group first.
  std::vector<std::vector<std::int64_t>> undoSteps();
  // Undoes the rows newest first; every failure is recorded for its row.
  GroupUndoResult undo(std::vector<std::int64_t> ids, bool force);
  // Raises when the row may not be put back. With `force`, the file's
  // current content is not compared with what the journal wrote.
  void preflightUndo(const Operation& op, bool force);
  // Puts the file back from its backup and verifies it; the row becomes
  // undone. Raises UndoNotRecorded when only that record failed.
  void restore(const Operation& op, bool force);
  // Clears the row's backup columns, then removes its backup file.
  void freeBackup(const Operation& op);
  // Marks committed rows kept and frees their backups; answers those ids.
  std::vector<std::int64_t> setAside(const std::vector<std::int64_t>& ids);

  // --- the disk each row's file was written on ----------------------------
  // Records it for the row `id`, replacing an earlier record (inside the
  // caller's write transaction).
  void recordWrittenOn(std::int64_t id, const SongMount& mount);
  // Absent for rows written before it was recorded, or where it could not
  // be told.
  std::optional<SongMount> writtenOn(std::int64_t id);
  // Where the file of a row went that is missing at its path, as far as the
  // disk it was written on tells; undo's words and recovery rest on it.
  MissingSong missingSong(const Operation& op);
  // True when the disk a row's file was written on is surely not the one
  // mounted where it was now (nothing is, or surely another disk or folder
  // is): a file at its path is not its song, and is neither read nor
  // changed for the row. False for rows with no record of their disk.
  bool songsDiskAway(const Operation& op);
  // The same for the file at `path`, by the newest row written there; false
  // when no row tells its disk.
  bool pathsDiskAway(const std::string& path);

  // --- settling interrupted writes, run at the end of opening --------------
  void recoverInterrupted();
  // Records the undos that put their file back but could not be recorded
  // (recordPutBack of every path marked in flight).
  void recordPutBackFiles();
  // The newest row of `path` that is committed, or undone with its backup,
  // when the file holds that row's bytes from before its write again (and
  // not the bytes it wrote): a restore whose record failed. The row becomes
  // undone and its backup is freed. Raises journalUnavailable when that
  // record fails.
  void recordPutBack(const std::string& path);
  void reconcileOrphanBackups();
  // Clears the hidden copies beside each file marked in flight; a mark stays
  // while its folder cannot be reached.
  void removeCrashLeftoverTemps();
  // Removes the hidden copies beside `path`; true when its folder was reached
  // and no copy is left, so that its in-flight mark may go.
  bool clearLeftoverTemps(const std::string& path);
  std::vector<Operation> operations(const std::vector<OperationStatus>& statusIn);
  std::vector<std::string> allBackupRelPaths();
  // Moves a written row, found replaced at opening, to committed with the
  // digest of its edited copy.
  void promote(std::int64_t id, const std::string& afterSHA);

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
  WriteStepObserver stepObserver_;
};

}  // namespace orv
