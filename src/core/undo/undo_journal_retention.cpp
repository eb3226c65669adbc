/*
 * Keeps backups within bounds at two moments: before a copy is made, the space that would remain
 * is held against a fixed margin, and later the oldest committed backups are expired until their
 * total fits the cap. The total is summed once and then reduced in memory as rows expire. An
 * expired row stays in the table without its backup columns.
 */
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "support/orvellion_error.h"
#include "support/path_parts.h"
#include "undo/undo_journal.h"

namespace orv {

namespace {

// Free bytes on the volume holding `folder` for an unprivileged writer;
// absent when the question fails.
std::optional<std::int64_t> volumeFreeBytes(const std::string& folder) {
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) != 0) return std::nullopt;
  constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
  unsigned long long blocks = vfs.f_bavail;
  unsigned long long size = vfs.f_frsize;
  // Dividing first avoids overflow: with 4096-byte blocks, a count above 2251799813685247 is
  // answered as the largest int64.
  if (size != 0 && blocks > kMax / size) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(blocks * size);
}

}  // namespace

void UndoJournal::ensureRoomForBackup(const std::string& path, std::int64_t bytes) {
  std::optional<std::int64_t> free =
      availableBytes_ ? availableBytes_() : volumeFreeBytes(backupsDir_);
  if (!free) return;
  // Both sides kept non-negative so that the difference cannot overflow.
  std::int64_t size = std::max<std::int64_t>(bytes, 0);
  // With 5,000,000,000 free, a file of 3,000,000,000 bytes just passes, and one byte more raises.
  std::int64_t room = std::max<std::int64_t>(*free, 0);
  // The backups share the disk of the undo history, which may not be the
  // song's: the message names the history's folder.
  if (room - size < kFreeSpaceMargin) throw OrvellionError::noRoomForUndoCopy(path, directory_);
}

std::int64_t UndoJournal::sumBackupBytes() {
  Statement sum = db_->prepare(
      "SELECT COALESCE(SUM(backup_bytes),0) FROM operations WHERE status=? AND backup_path IS "
      "NOT NULL;");
  sum.bind(1, "committed");
  if (!sum.step()) return 0;
  return sum.optionalInt64(0).value_or(0);
}

std::vector<UndoJournal::Operation> UndoJournal::committedWithBackupOldestFirst(
    const std::optional<std::string>& excludingBatch) {
  Statement select = db_->prepare(
      std::string("SELECT ") + kOperationColumns +
      " FROM operations\n"
      "WHERE status=? AND backup_path IS NOT NULL AND batch_id IS NOT ? ORDER BY id ASC;");
  select.bind(1, "committed");
  // IS NOT compares NULL as a value, so an absent batch excludes no row; with <> it would exclude
  // them all.
  select.bind(2, excludingBatch);
  std::vector<Operation> rows;
  while (select.step()) rows.push_back(row(select));
  return rows;
}

void UndoJournal::enforceRetention(const std::optional<std::string>& protecting) {
  // A cap of zero or less turns expiry off.
  if (retentionByteCap_ <= 0) return;
  std::int64_t total = sumBackupBytes();
  if (total <= retentionByteCap_) return;
  for (const Operation& op : committedWithBackupOldestFirst(protecting)) {
    if (total <= retentionByteCap_) break;
    // The row lets go first: a crash before the unlink leaves a file no row names, which
    // reconcileOrphanBackups can remove at the next opening.
    setStatusAndDropBackupColumns(op.id, OperationStatus::expired);
    if (auto file = op.backupPath ? backupFilePath(*op.backupPath) : std::nullopt) {
      (void)::unlink(file->c_str());
    }
    total -= op.backupBytes.value_or(0);
  }
}

}  // namespace orv
