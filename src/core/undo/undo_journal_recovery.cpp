#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <set>

#include "safety/atomic_writer.h"
#include "safety/file_identity_reader.h"
#include "support/file_io.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "support/path_parts.h"
#include "undo/undo_journal.h"

namespace orv {

namespace {

using Status = UndoJournal::OperationStatus;

// The file's digest; absent when it cannot be read.
std::optional<std::string> digestOf(const std::string& path) {
  try {
    return FileIdentityReader::sha256Hex(path);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<UndoJournal::Operation> UndoJournal::operations(
    const std::vector<OperationStatus>& statusIn) {
  if (statusIn.empty()) return {};
  std::string sql =
      std::string("SELECT ") + kOperationColumns + " FROM operations WHERE status IN (";
  for (std::size_t i = 0; i < statusIn.size(); ++i) sql += i == 0 ? "?" : ",?";
  sql += ") ORDER BY id;";
  Statement select = db_->prepare(sql);
  for (std::size_t i = 0; i < statusIn.size(); ++i) {
    select.bind(static_cast<int>(i + 1),
                std::string(JournalOperationStatuses::storedText(statusIn[i])));
  }
  std::vector<Operation> rows;
  while (select.step()) rows.push_back(row(select));
  return rows;
}

// A pending row never reached the swap. A written row may or may not have:
// the file's content decides. Its digest before the write means the file was
// never replaced (or holds those bytes again), so the row has nothing to
// undo; the digest of the edited copy means the swap happened and the row is
// committed. The inode is no proof either way: file systems that make up
// their inode numbers (FAT, some network and FUSE file systems) can give the
// replaced file the number recorded for the old one, and dropping the backup
// then would lose the only way back. Anything else keeps the row and its
// backup for the user. A written row with its backup whose song is missing
// stays as it is unless its folder is surely there on the disk it was
// written on (its disk may be away, or the folder moved, or the disk not
// told from another), and so does one whose disk is surely not mounted
// where it was, whatever file is at its path: the first opening that finds
// the song or its folder on that disk settles it.
void UndoJournal::recoverInterrupted() {
  for (const Operation& op : operations({Status::pending, Status::written})) {
    if (op.status == Status::pending) {
      abortEntry(op.id);
      continue;
    }
    if (!op.backupPath || !op.backupSHA) {
      setStatus(op.id, Status::needsAttention);
      continue;
    }
    std::optional<std::string> backup = backupFilePath(*op.backupPath);
    if (!backup || !FileIO::entryExists(*backup)) {
      setStatus(op.id, Status::needsAttention);
      continue;
    }
    // While it waits, its backup is not read again at each opening. A folder
    // gone from a connected disk may come back as well (renamed back), and
    // nothing here asks the user. A file at the path on another disk tells
    // nothing of the song: the row waits for its disk as well.
    const bool waits =
        FileIO::entryExists(op.path) ? songsDiskAway(op) : missingSong(op) != MissingSong::moved;
    if (waits) continue;
    std::optional<std::string> backupDigest = digestOf(*backup);
    if (!backupDigest || *backupDigest != *op.backupSHA) {
      setStatus(op.id, Status::needsAttention);
      continue;
    }
    if (!FileIO::entryExists(op.path)) {
      setStatus(op.id, Status::orphaned);
      continue;
    }
    std::optional<std::string> digest = digestOf(op.path);
    if (digest && *digest == op.beforeSHA) {
      abortEntry(op.id);
    } else if (digest && op.expectedAfterSHA && *digest == *op.expectedAfterSHA) {
      promote(op.id, *op.expectedAfterSHA);
    } else {
      setStatus(op.id, Status::needsAttention);
    }
  }
}

void UndoJournal::recordPutBackFiles() {
  std::vector<std::string> paths;
  {
    Statement select = db_->prepare("SELECT path FROM inflight_writes;");
    while (select.step()) {
      if (auto path = select.optionalText(0)) paths.push_back(std::move(*path));
    }
  }
  for (const std::string& path : paths) recordPutBack(path);
}

// A restore keeps its file's in-flight mark until the row is recorded, so a
// mark names every file that may be back without its record. Of the rows
// that still hold a backup, only the newest can have been put back last
// (undo goes newest first), and only the bytes from before its write show
// that it was. The file is never touched: the row is settled exactly as an
// undo finding those bytes in place would settle it. A write's leftover
// mark finds its file holding what the newest row wrote.
void UndoJournal::recordPutBack(const std::string& path) {
  std::optional<Operation> op;
  {
    Statement select = db_->prepare(std::string("SELECT ") + kOperationColumns +
                                    " FROM operations WHERE path=? AND backup_path IS NOT NULL"
                                    " AND status IN (?,?) ORDER BY id DESC LIMIT 1;");
    select.bind(1, path.c_str());
    select.bind(2, "committed");
    select.bind(3, "undone");
    if (select.step()) op = row(select);
  }
  if (!op || !op->backupPath) return;
  // A file at the path on another disk may hold those bytes too (a copy of
  // the song): the row waits for its own disk.
  if (songsDiskAway(*op)) return;
  std::optional<std::string> digest = digestOf(path);
  if (!digest || *digest != op->beforeSHA) return;
  // A write that left the bytes as they were has nothing to put back.
  if (op->afterSHA && *op->afterSHA == *digest) return;
  if (op->status == Status::committed) setStatus(op->id, Status::undone);
  freeBackup(*op);
}

void UndoJournal::promote(std::int64_t id, const std::string& afterSHA) {
  markCommitted(id, afterSHA, [id] {
    return "recovery could not promote undo entry #" + numbers::format(id) +
           ": the row was not in the 'written' state";
  });
}

std::vector<std::string> UndoJournal::allBackupRelPaths() {
  Statement select =
      db_->prepare("SELECT backup_path FROM operations WHERE backup_path IS NOT NULL;");
  std::vector<std::string> names;
  while (select.step()) {
    if (auto name = select.optionalText(0)) names.push_back(std::move(*name));
  }
  return names;
}

void UndoJournal::reconcileOrphanBackups() {
  std::vector<std::string> named = allBackupRelPaths();
  const std::set<std::string> kept(named.begin(), named.end());
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(backupsDir_.c_str()), ::closedir);
  if (!dir) return;
  std::vector<std::string> listed;
  while (dirent* entry = ::readdir(dir.get())) listed.emplace_back(entry->d_name);
  for (const std::string& name : listed) {
    if (!name.ends_with(".bak") || kept.contains(name)) continue;
    (void)::unlink(PathParts::join(backupsDir_, name).c_str());
  }
}

// A mark goes once its file's folder was swept: listed, every copy in it
// removed, and the file or a copy of it found there. A folder that cannot be
// listed is on a disk that is not mounted (or not reachable now); a listed
// folder holding neither the file nor a copy may be the empty mount point of
// such a disk. Either way the mark stays, and a later opening sweeps the
// folder once it is back. A mark kept for good costs one listing per opening;
// a mark dropped too early leaves a whole hidden copy of a song for good.
bool UndoJournal::clearLeftoverTemps(const std::string& path) {
  const AtomicWriter::LeftoverSweep sweep = AtomicWriter::sweepLeftoverTemps(path);
  return sweep.finished && sweep.stuck.empty() && (sweep.sawFile || !sweep.removed.empty());
}

void UndoJournal::removeCrashLeftoverTemps() {
  std::vector<std::string> paths;
  {
    Statement select = db_->prepare("SELECT path FROM inflight_writes;");
    while (select.step()) {
      if (auto path = select.optionalText(0)) paths.push_back(std::move(*path));
    }
  }
  for (const std::string& path : paths) {
    // Another disk where the song's was: its folder is not the song's, and
    // the copy left on the song's disk goes once that disk is back.
    if (pathsDiskAway(path)) continue;
    if (!clearLeftoverTemps(path)) continue;
    Statement unmark = db_->prepare("DELETE FROM inflight_writes WHERE path=?;");
    unmark.bind(1, path.c_str());
    unmark.step();
  }
}

}  // namespace orv
