#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

#include "safety/atomic_writer.h"
#include "safety/device_flush.h"
#include "safety/extended_attributes.h"
#include "safety/file_identity_reader.h"
#include "safety/platform_error.h"
#include "support/file_io.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "support/path_parts.h"
#include "undo/file_copy.h"
#include "undo/undo_journal.h"

namespace orv {

namespace {

using Status = UndoJournal::OperationStatus;

}  // namespace

OrvellionError UndoJournal::UndoFailure::orvellionError() const {
  if (!error) return OrvellionError::ioFailure("unknown failure");
  try {
    std::rethrow_exception(error);
  } catch (const OrvellionError& e) {
    return e;
  } catch (const std::exception& e) {
    return OrvellionError::ioFailure(e.what());
  } catch (...) {
    return OrvellionError::ioFailure("unknown failure");
  }
}

std::vector<std::vector<std::int64_t>> UndoJournal::undoSteps() {
  Statement select = db_->prepare(
      "SELECT id, batch_id FROM operations\n"
      "WHERE status=? AND backup_path IS NOT NULL ORDER BY id ASC;");
  select.bind(1, "committed");
  std::vector<std::vector<std::int64_t>> steps;
  std::map<std::string, std::size_t> stepOfBatch;
  while (select.step()) {
    if (select.isNull(0)) continue;
    std::int64_t id = select.int64(0);
    std::string batch = select.optionalText(1).value_or("");
    auto [at, added] = stepOfBatch.try_emplace(batch, steps.size());
    if (added) steps.emplace_back();
    steps[at->second].push_back(id);
  }
  std::stable_sort(steps.begin(), steps.end(),
                   [](const auto& a, const auto& b) { return a.back() < b.back(); });
  return steps;
}

UndoJournal::GroupUndoResult UndoJournal::undo(std::vector<std::int64_t> ids, bool force) {
  GroupUndoResult result;
  std::sort(ids.begin(), ids.end(), std::greater<>());
  for (std::int64_t id : ids) {
    try {
      std::optional<Operation> op = operation(id);
      if (!op) throw OrvellionError::journalUnavailable("no undo entry #" + numbers::format(id));
      preflightUndo(*op, force);
      restore(*op, force);
      result.restored.push_back(id);
    } catch (const UndoNotRecorded&) {
      result.restored.push_back(id);
      result.unrecorded.push_back(UndoFailure{id, std::current_exception()});
    } catch (...) {
      result.failed.push_back(UndoFailure{id, std::current_exception()});
    }
  }
  return result;
}

void UndoJournal::preflightUndo(const Operation& op, bool force) {
  if (op.status != Status::committed && op.status != Status::expired) {
    throw OrvellionError::undoIntegrityFailed(
        "entry #" + numbers::format(op.id) + " is not undoable (state: " +
        std::string(JournalOperationStatuses::storedText(op.status)) + ")");
  }
  if (op.status == Status::expired) throw OrvellionError::backupExpired(op.path);
  if (!op.backupPath || !op.backupSHA) throw OrvellionError::noBackupForUndo(op.path);
  std::optional<std::string> backup = backupFilePath(*op.backupPath);
  if (!backup || !FileIO::entryExists(*backup)) {
    throw OrvellionError::undoIntegrityFailed("backup file is missing for " + op.path);
  }
  if (FileIdentityReader::sha256Hex(*backup) != *op.backupSHA || *op.backupSHA != op.beforeSHA) {
    throw OrvellionError::undoIntegrityFailed("backup is corrupt for " + op.path);
  }
  if (FileIO::entryExists(op.path)) {
    // A file at the path on another disk (a second stick on the same mount
    // point, or the folder an empty mount point shows) is not the song: it
    // is neither read nor put back over, and the step stays for the disk.
    if (songsDiskAway(op)) throw OrvellionError::songFolderNotConnected(op.path);
  } else {
    // A song on a disk that is away can go back once the disk is connected
    // again; one moved from a disk that is there, once it is put back. The
    // words say which, or both where the disk cannot be told.
    switch (missingSong(op)) {
      case MissingSong::moved:
        throw OrvellionError::songGone(op.path);
      case MissingSong::folderGone:
        throw OrvellionError::songFolderGone(op.path);
      case MissingSong::diskAway:
        throw OrvellionError::songFolderNotConnected(op.path);
      case MissingSong::unsure:
        break;
    }
    throw OrvellionError::songGoneOrNotConnected(op.path);
  }
  if (!force) {
    std::string now = FileIdentityReader::sha256Hex(op.path);
    bool asWritten = op.afterSHA && now == *op.afterSHA;
    if (!asWritten && now != op.beforeSHA) throw OrvellionError::fileChangedSinceEdit(op.path);
  }
}

void UndoJournal::restore(const Operation& op, bool /*force*/) {
  const std::string& file = op.path;
  std::optional<std::string> backup = op.backupPath ? backupFilePath(*op.backupPath) : std::nullopt;
  if (!backup) throw OrvellionError::undoIntegrityFailed("backup file is missing for " + file);
  const std::string folder = PathParts::parentFolder(file);

  // The file holds its bytes from before the write: the row is undone and
  // its backup freed. Until both are recorded the file stays marked in
  // flight, so that a record that fails (the disk of the undo history is
  // full) is made at the next opening; the file is back all the same.
  auto recordUndone = [&] {
    try {
      setStatus(op.id, Status::undone);
      freeBackup(op);
    } catch (const OrvellionError& error) {
      throw UndoNotRecorded(error);
    } catch (const std::exception& error) {
      throw UndoNotRecorded(OrvellionError::journalUnavailable(error.what()));
    }
  };

  trackingInflight(file, [&] {
    if (FileIdentityReader::sha256Hex(file) == op.beforeSHA) {
      // The file already holds its bytes from before the write.
      recordUndone();
      return;
    }

    std::exception_ptr notDurable;
    try {
      auto flush = [&](const std::string& target) {
        if (target == folder && stepObserver_) stepObserver_(WriteStep::swapped);
        DeviceFlush::flush(target);
      };
      AtomicWriter::write(
          file, false, nullptr, nullptr,
          [&](const std::string& temp) {
            if (::unlink(temp.c_str()) != 0) throwPlatformError(errno, "cannot remove " + temp);
            FileCopy::copyToNewFile(*backup, temp, 0600);
            if (stepObserver_) stepObserver_(WriteStep::edited);
          },
          flush);
    } catch (const AtomicWriter::SwapNotDurable&) {
      // The backup's bytes are in place but may not survive a power loss:
      // finish the file, yet keep the row and its backup until a later undo
      // finds the bytes settled.
      notDurable = std::current_exception();
    }

    Xattrs now = FileIdentityReader::listXattrs(file);
    for (const auto& [name, value] : now) {
      if (!op.xattrs.contains(name)) ExtendedAttributes::remove(name, file);
    }
    FileIdentityReader::setXattrs(op.xattrs, file);
    (void)::chmod(file.c_str(), op.mode);

    if (FileIdentityReader::sha256Hex(file) != op.beforeSHA) {
      throw OrvellionError::undoIntegrityFailed("restored bytes do not match the original for " +
                                                file);
    }
    if (notDurable) std::rethrow_exception(notDurable);
    recordUndone();
  });
}

void UndoJournal::freeBackup(const Operation& op) {
  writeTransaction([&] {
    Statement update = db_->prepare(
        "UPDATE operations SET backup_path=NULL, backup_sha=NULL, backup_bytes=NULL WHERE id=?;");
    update.bind(1, op.id);
    update.step();
  });
  if (auto file = op.backupPath ? backupFilePath(*op.backupPath) : std::nullopt) {
    (void)::unlink(file->c_str());
  }
}

std::vector<std::int64_t> UndoJournal::setAside(const std::vector<std::int64_t>& ids) {
  std::vector<std::int64_t> setAside;
  for (std::int64_t id : ids) {
    std::optional<Operation> op = operation(id);
    if (!op || op->status != Status::committed) continue;
    setStatusAndDropBackupColumns(id, Status::kept);
    if (auto file = op->backupPath ? backupFilePath(*op->backupPath) : std::nullopt) {
      (void)::unlink(file->c_str());
    }
    setAside.push_back(id);
  }
  return setAside;
}

}  // namespace orv
