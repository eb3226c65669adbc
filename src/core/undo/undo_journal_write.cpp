#include <unistd.h>

#include <exception>
#include <limits>

#include "safety/atomic_writer.h"
#include "safety/device_flush.h"
#include "safety/file_identity_reader.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "support/path_parts.h"
#include "support/uuid.h"
#include "undo/file_copy.h"
#include "undo/undo_journal.h"

namespace orv {

namespace {

std::int64_t clampedSize(std::uint64_t size) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(size > kMax ? kMax : size);
}

}  // namespace

std::optional<std::int64_t> UndoJournal::performWrite(const std::string& path, BackupPolicy backup,
                                                      const std::string& batchId, JournalTime at,
                                                      const Edit& edit) {
  auto reached = [&](WriteStep step) {
    if (stepObserver_) stepObserver_(step);
  };
  const std::string folder = PathParts::parentFolder(path);
  std::optional<std::int64_t> rowId;
  std::optional<std::string> expectedAfterSHA;
  bool replacedWithoutFlush = false;

  try {
    trackingInflight(path, [&] {
      auto beforeState = [&](const AtomicWriter::BeforeState& before) {
        reached(WriteStep::copied);
        rowId = openEntry(
            PreEditState{before.url, before.tempURL, before.identity, before.sha256, before.xattrs},
            backup, batchId, at);
        reached(WriteStep::backedUp);
      };
      auto afterEdit = [&](const std::string& temp) {
        if (!rowId) return;
        std::string digest = FileIdentityReader::sha256Hex(temp);
        expectedAfterSHA = digest;
        markWritten(*rowId, digest);
        reached(WriteStep::markedWritten);
      };
      auto observedEdit = [&](const std::string& temp) {
        edit(temp);
        reached(WriteStep::edited);
      };
      // The writer flushes the edited copy, and the folder right after the
      // rename: the folder's flush is the first moment the file is replaced.
      auto flush = [&](const std::string& target) {
        if (target == folder) reached(WriteStep::swapped);
        DeviceFlush::flush(target);
      };
      try {
        AtomicWriter::write(path, true, beforeState, afterEdit, observedEdit, flush);
      } catch (const AtomicWriter::SwapNotDurable&) {
        // The file holds the edited copy already. The row must not be
        // aborted: it stays written, and the next opening settles it by the
        // file's digest.
        replacedWithoutFlush = true;
      }
    });
  } catch (...) {
    // The file was never replaced: the row and its backup go.
    if (rowId) abortEntry(*rowId);
    throw;
  }
  if (replacedWithoutFlush) return std::nullopt;

  reached(WriteStep::beforeCommit);
  if (!rowId || !expectedAfterSHA) return std::nullopt;
  try {
    commitEntry(*rowId, *expectedAfterSHA);
  } catch (...) {
    // The file is replaced; a row left written is committed at the next
    // opening, so the write stands and its undo comes back then.
    return std::nullopt;
  }
  return rowId;
}

void UndoJournal::trackingInflight(const std::string& path, const std::function<void()>& body) {
  bool markedBefore = false;
  {
    Statement mark = db_->prepare("INSERT OR IGNORE INTO inflight_writes (path) VALUES (?);");
    mark.bind(1, path.c_str());
    mark.step();
    markedBefore = db_->changes() == 0;
  }
  // An undo of the file whose record failed is recorded before the file
  // changes again; while that fails, nothing more is done to the file.
  if (markedBefore) recordPutBack(path);
  std::exception_ptr failure;
  try {
    body();
  } catch (const UndoNotRecorded&) {
    // The file is back; its mark stays until the undo is recorded.
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  // A body that went through has renamed its copy over the file: whatever
  // copy is left is an earlier write's. A body that failed has tried to
  // remove its copy, which fails on a disk turned read-only or gone: the
  // mark then stays, and the first opening that reaches the folder removes
  // the copy.
  if ((markedBefore || failure) && !clearLeftoverTemps(path)) {
    if (failure) std::rethrow_exception(failure);
    return;
  }
  try {
    Statement unmark = db_->prepare("DELETE FROM inflight_writes WHERE path=?;");
    unmark.bind(1, path.c_str());
    unmark.step();
  } catch (...) {
    // A mark left behind only makes the next opening look for hidden copies.
  }
  if (failure) std::rethrow_exception(failure);
}

std::int64_t UndoJournal::openEntry(const PreEditState& state, BackupPolicy policy,
                                    const std::string& batchId, JournalTime at) {
  std::optional<BackupCopy> copy;
  if (policy == BackupPolicy::full) {
    ensureRoomForBackup(state.url, clampedSize(state.identity.size));
    copy = writeBackup(state.backupSource, state.sha256);
  }
  // Tells later where the file went should it be missing at its path.
  const std::optional<SongMount> mount = SongMount::of(state.url);
  std::int64_t id = 0;
  try {
    writeTransaction([&] {
      Statement insert = db_->prepare(
          "INSERT INTO operations\n"
          "    (batch_id, created_at, path, volume_id, inode, mode, uid, gid, birthtime, size,\n"
          "     before_sha, expected_after_sha, after_sha, xattrs, backup_path, backup_sha,\n"
          "     backup_bytes, status)\n"
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
      const FileIdentity& identity = state.identity;
      insert.bind(1, batchId.c_str());
      insert.bind(2, toUnixSeconds(at));
      insert.bind(3, state.url.c_str());
      insert.bind(4, identity.volumeID.c_str());
      insert.bind(5, static_cast<std::int64_t>(identity.inode));
      insert.bind(6, std::int64_t{identity.mode});
      insert.bind(7, std::int64_t{identity.uid});
      insert.bind(8, std::int64_t{identity.gid});
      insert.bind(9, identity.birthtime ? std::optional<double>(toUnixSeconds(*identity.birthtime))
                                        : std::nullopt);
      insert.bind(10, static_cast<std::int64_t>(identity.size));
      insert.bind(11, state.sha256.c_str());
      insert.bindNull(12);
      insert.bindNull(13);
      insert.bind(14, std::optional(encodeXattrs(state.xattrs)));
      insert.bind(15, copy ? copy->rel.c_str() : nullptr);
      insert.bind(16, copy ? copy->sha.c_str() : nullptr);
      insert.bind(17, copy ? std::optional<std::int64_t>(copy->bytes) : std::nullopt);
      insert.bind(18, "pending");
      insert.step();
      id = db_->lastInsertRowId();
      if (mount) recordWrittenOn(id, *mount);
    });
  } catch (...) {
    if (copy) {
      if (auto file = backupFilePath(copy->rel)) (void)::unlink(file->c_str());
    }
    throw;
  }
  return id;
}

UndoJournal::BackupCopy UndoJournal::writeBackup(const std::string& source,
                                                 const std::string& expectedSHA) {
  const std::string rel = Uuid::random() + ".bak";
  const std::string destination = PathParts::join(backupsDir_, rel);
  (void)::unlink(destination.c_str());
  FileCopy::copyToNewFile(source, destination, 0600);
  try {
    // The file is not touched before its backup is on the device.
    DeviceFlush::flush(destination);
    DeviceFlush::flush(backupsDir_);
    std::string digest = FileIdentityReader::sha256Hex(destination);
    if (digest != expectedSHA) {
      throw OrvellionError::undoIntegrityFailed(
          "backup bytes did not match the original (truncated copy?)");
    }
    FileIdentity identity = FileIdentityReader::identity(destination);
    return BackupCopy{rel, digest, clampedSize(identity.size)};
  } catch (...) {
    (void)::unlink(destination.c_str());
    throw;
  }
}

void UndoJournal::markWritten(std::int64_t id, const std::string& expectedAfterSHA) {
  writeTransaction([&] {
    Statement update = db_->prepare(
        "UPDATE operations SET status=?, expected_after_sha=? WHERE id=? AND status=?;");
    update.bind(1, "written");
    update.bind(2, expectedAfterSHA.c_str());
    update.bind(3, id);
    update.bind(4, "pending");
    update.step();
    if (db_->changes() != 1) {
      throw OrvellionError::journalUnavailable(
          "undo entry #" + numbers::format(id) +
          " was not in the expected 'pending' state; the pre-swap marker was skipped");
    }
  });
}

void UndoJournal::markCommitted(std::int64_t id, const std::string& afterSHA,
                                const std::function<std::string()>& notWritten) {
  writeTransaction([&] {
    Statement update =
        db_->prepare("UPDATE operations SET status=?, after_sha=? WHERE id=? AND status=?;");
    update.bind(1, "committed");
    update.bind(2, afterSHA.c_str());
    update.bind(3, id);
    update.bind(4, "written");
    update.step();
    if (db_->changes() != 1) throw OrvellionError::journalUnavailable(notWritten());
  });
}

void UndoJournal::commitEntry(std::int64_t id, const std::string& afterSHA) {
  markCommitted(id, afterSHA, [id] {
    return "undo entry #" + numbers::format(id) +
           " was not in the expected 'written' state; commit skipped";
  });
  std::optional<Operation> committed = operation(id);
  enforceRetention(committed ? std::optional<std::string>(committed->batchId) : std::nullopt);
}

void UndoJournal::abortEntry(std::int64_t id) noexcept {
  std::optional<std::string> backupName;
  try {
    if (std::optional<Operation> op = operation(id)) backupName = op->backupPath;
  } catch (...) {
    // Counts as no row.
  }
  try {
    writeTransaction([&] {
      Statement remove = db_->prepare("DELETE FROM operations WHERE id=?;");
      remove.bind(1, id);
      remove.step();
      Statement removeMount = db_->prepare("DELETE FROM operation_mounts WHERE operation_id=?;");
      removeMount.bind(1, id);
      removeMount.step();
    });
  } catch (...) {
    // A row left pending is aborted again at the next opening.
  }
  try {
    if (auto file = backupName ? backupFilePath(*backupName) : std::nullopt) {
      (void)::unlink(file->c_str());
    }
  } catch (...) {
    // Out of memory: an unnamed backup is removed at the next opening.
  }
}

}  // namespace orv
