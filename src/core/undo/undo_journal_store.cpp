/*
 * Opens the journal and holds the row access that its other operations build on. Opening runs in a
 * fixed order: lock, folders, private database file, connection, schema, then the steps that
 * settle what an earlier process left behind. Status changes go through writeTransaction, while
 * reads decode whole rows through one function that depends on the column order of
 * kOperationColumns. The connection in db_ is shared by all of these and exists only once the
 * constructor has made it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "safety/device_flush.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "support/path_parts.h"
#include "undo/journal_location.h"
#include "undo/journal_lock.h"
#include "undo/undo_journal.h"
#include "undo/xattr_plist.h"

namespace orv {

namespace {

// Runs at every opening, so each statement must be harmless when its table or index exists. That
// also means a new column written into an existing table's definition here would not reach older
// databases. Ids only grow under AUTOINCREMENT, which lets queries use id order as the order of
// writing. A NULL backup_path marks a row without a backup.
constexpr const char* kSchemaScript =
    "CREATE TABLE IF NOT EXISTS schema_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS operations (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  batch_id TEXT NOT NULL,\n"
    "  created_at REAL NOT NULL,\n"
    "  path TEXT NOT NULL,\n"
    "  volume_id TEXT NOT NULL,\n"
    "  inode INTEGER NOT NULL,\n"
    "  mode INTEGER NOT NULL,\n"
    "  uid INTEGER NOT NULL,\n"
    "  gid INTEGER NOT NULL,\n"
    "  birthtime REAL,\n"
    "  size INTEGER NOT NULL,\n"
    "  before_sha TEXT NOT NULL,\n"
    "  expected_after_sha TEXT,\n"
    "  after_sha TEXT,\n"
    "  xattrs BLOB NOT NULL,\n"
    "  backup_path TEXT,\n"
    "  backup_sha TEXT,\n"
    "  backup_bytes INTEGER,\n"
    "  status TEXT NOT NULL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS idx_ops_batch ON operations(batch_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_ops_status ON operations(status);\n"
    "CREATE TABLE IF NOT EXISTS inflight_writes (path TEXT PRIMARY KEY);\n"
    // The disk each row's file was written on, kept apart from the rows so
    // that histories written before it keep their layout; a row without one
    // tells less of where a missing file went.
    "CREATE TABLE IF NOT EXISTS operation_mounts (\n"
    "  operation_id INTEGER PRIMARY KEY,\n"
    "  mount_point TEXT NOT NULL,\n"
    "  mount_root TEXT NOT NULL,\n"
    "  fs_type TEXT NOT NULL,\n"
    "  source TEXT NOT NULL,\n"
    "  device TEXT NOT NULL,\n"
    "  fs_uuid TEXT,\n"
    "  fsid TEXT\n"
    ");";

// The database file is made private before SQLite creates it; SQLite gives
// its rollback file the same permissions.
void preparePrivateFile(const std::string& path) {
  // The mode given here counts only when the file is created, and the umask can narrow it, so
  // fchmod sets it again for a file already there. With O_NOFOLLOW a symbolic link at the path
  // makes the open fail, and its target's permissions are not changed.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;  // SQLite reports the problem in its own words
  (void)::fchmod(fd, 0600);
  ::close(fd);
}

}  // namespace

UndoJournal::UndoJournal(std::string directory, std::int64_t retentionByteCap,
                         AvailableBytes availableBytes)
    : directory_(std::move(directory)),
      backupsDir_(PathParts::join(directory_, "backups")),
      retentionByteCap_(retentionByteCap),
      availableBytes_(std::move(availableBytes)) {
  // Before anything is read or settled: a write that another running
  // Orvellion is in the middle of would be taken for an interrupted one.
  if (JournalLock::acquire(directory_) == JournalLock::Hold::another)
    throw OrvellionError::journalUnavailable("it is in use by another running Orvellion");
  JournalLocation::createPrivateFolders(backupsDir_);
  preparePrivateFile(databasePath());
  db_ = std::make_unique<SQLiteDB>(databasePath());
  initSchema();
  // Makes the folder entries of the new files durable; the database itself
  // is flushed by SQLite on every commit.
  (void)DeviceFlush::flushQuietly(directory_);
  // Rows are settled first, since that can delete rows or free their backups;
  // reconcileOrphanBackups then compares the folder with the names that remain. recordPutBackFiles
  // finds its files through the in-flight marks, so it must run before removeCrashLeftoverTemps,
  // which deletes marks.
  recoverInterrupted();
  recordPutBackFiles();
  reconcileOrphanBackups();
  removeCrashLeftoverTemps();
}

UndoJournal::~UndoJournal() = default;

std::string UndoJournal::databasePath() const {
  return PathParts::join(directory_, "undo.sqlite3");
}

std::optional<std::string> UndoJournal::backupFilePath(const std::string& name) const {
  // A NUL inside the name would end the path early once it is passed on as a C string, so that
  // another file would be meant: "a", NUL, "b" would reach unlink as "a".
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return PathParts::join(backupsDir_, name);
}

void UndoJournal::initSchema() {
  db_->exec(kSchemaScript);
  // The text is read rather than schemaVersionValue, which answers absent both for a missing row
  // and for an unreadable one. Only a missing row may be stamped with the current version;
  // unreadable text must raise.
  std::optional<std::string> text = schemaVersionText();
  if (!text) {
    Statement insert = db_->prepare("INSERT INTO schema_meta (key, value) VALUES ('version', ?);");
    insert.bind(1, numbers::format(kSchemaVersion).c_str());
    insert.step();
    return;
  }
  std::optional<std::int64_t> version = numbers::parseInt(*text);
  if (!version) {
    // A version that cannot be read cannot be trusted either way: the history
    // stays untouched rather than being read or rewritten in an unknown layout.
    throw OrvellionError::journalUnavailable(
        "the undo history's schema version is not a number (\"" + *text + "\")");
  }
  // This bound is one above kSchemaVersion and has to move with it: if new databases were stamped
  // 2 while it stayed, their next opening would be refused.
  if (*version >= 2) {
    throw OrvellionError::journalUnavailable(
        "the undo history was written by a newer version of Orvellion (schema " +
        numbers::format(*version) + ")");
  }
}

std::optional<std::string> UndoJournal::schemaVersionText() {
  Statement select = db_->prepare("SELECT value FROM schema_meta WHERE key='version';");
  if (!select.step()) return std::nullopt;
  return select.optionalText(0);
}

std::optional<std::int64_t> UndoJournal::schemaVersionValue() {
  std::optional<std::string> text = schemaVersionText();
  if (!text) return std::nullopt;
  return numbers::parseInt(*text);
}

void UndoJournal::writeTransaction(const std::function<void()>& change) {
  // IMMEDIATE takes SQLite's write lock now instead of at the first changing statement. It stands
  // outside the try because a failed BEGIN leaves nothing to roll back. SQLite does not nest
  // BEGIN, so a change must not call setStatus or another method that opens its own transaction:
  // the inner BEGIN would fail and the outer change be rolled back.
  db_->exec("BEGIN IMMEDIATE;");
  try {
    change();
    db_->exec("COMMIT;");
  } catch (...) {
    try {
      db_->exec("ROLLBACK;");
    } catch (...) {
      // The change's failure is what the caller needs to see.
    }
    throw;
  }
}

UndoJournal::Operation UndoJournal::row(const Statement& s) {
  Operation op;
  // Positions count from 0 in the order of kOperationColumns, unlike bind, which counts from 1.
  // Inserting or moving a column there shifts every index below it. NULL in a required column
  // becomes zero or empty text, while the optional fields stay absent.
  op.id = s.optionalInt64(0).value_or(0);
  op.batchId = s.optionalText(1).value_or("");
  op.createdAt = fromUnixSeconds(s.optionalReal(2).value_or(0.0));
  op.path = s.optionalText(3).value_or("");
  op.volumeID = s.optionalText(4).value_or("");
  // SQLite integers are signed, so an inode above the int64 range comes back negative; the cast
  // restores it, -1 becoming 18446744073709551615.
  op.inode = static_cast<std::uint64_t>(s.optionalInt64(5).value_or(0));
  op.mode = static_cast<std::uint16_t>(s.optionalInt64(6).value_or(0));
  op.uid = static_cast<std::uint32_t>(s.optionalInt64(7).value_or(0));
  op.gid = static_cast<std::uint32_t>(s.optionalInt64(8).value_or(0));
  if (auto seconds = s.optionalReal(9)) op.birthtime = fromUnixSeconds(*seconds);
  op.size = static_cast<std::uint64_t>(s.optionalInt64(10).value_or(0));
  op.beforeSHA = s.optionalText(11).value_or("");
  op.expectedAfterSHA = s.optionalText(12);
  op.afterSHA = s.optionalText(13);
  if (auto blob = s.blob(14)) op.xattrs = decodeXattrs(*blob);
  op.backupPath = s.optionalText(15);
  op.backupSHA = s.optionalText(16);
  op.backupBytes = s.optionalInt64(17);
  // A row without a status gets the one that recoverInterrupted does not pick up, so it is not
  // settled by guesswork.
  op.status = s.isNull(18) ? OperationStatus::needsAttention
                           : JournalOperationStatuses::fromStoredText(s.text(18));
  return op;
}

bool UndoJournal::databaseAnswers() noexcept {
  try {
    // A count yields one row even for an empty table, so a new journal answers true; a failure to
    // prepare or step arrives as an exception and becomes false.
    Statement count = db_->prepare("SELECT count(*) FROM operations;");
    return count.step();
  } catch (...) {
    return false;
  }
}

std::optional<UndoJournal::Operation> UndoJournal::operation(std::int64_t id) {
  Statement select =
      db_->prepare(std::string("SELECT ") + kOperationColumns + " FROM operations WHERE id=?;");
  select.bind(1, id);
  if (!select.step()) return std::nullopt;
  return row(select);
}

void UndoJournal::setStatus(std::int64_t id, OperationStatus status) {
  // An id with no row changes nothing and raises nothing.
  writeTransaction([&] {
    Statement update = db_->prepare("UPDATE operations SET status=? WHERE id=?;");
    update.bind(1, std::string(JournalOperationStatuses::storedText(status)));
    update.bind(2, id);
    update.step();
  });
}

void UndoJournal::setStatusAndDropBackupColumns(std::int64_t id, OperationStatus status) {
  writeTransaction([&] {
    // One UPDATE sets the status and clears the columns, so a crash cannot leave an expired row
    // still naming a backup. The file itself is left to the caller, which must take its name from
    // the row beforehand.
    Statement update = db_->prepare(
        "UPDATE operations SET status=?, backup_path=NULL, backup_sha=NULL, backup_bytes=NULL "
        "WHERE id=?;");
    update.bind(1, std::string(JournalOperationStatuses::storedText(status)));
    update.bind(2, id);
    update.step();
  });
}

std::vector<std::uint8_t> UndoJournal::encodeXattrs(const Xattrs& attributes) {
  return XattrPlist::encode(attributes);
}

Xattrs UndoJournal::decodeXattrs(std::span<const std::uint8_t> bytes) {
  return XattrPlist::decode(bytes);
}

}  // namespace orv
