#include "undo/missing_song.h"
#include "undo/song_mount.h"
#include "undo/undo_journal.h"

namespace orv {

// Written with the row, in its transaction. Row ids are not reused
// (AUTOINCREMENT), yet a record left without its row (deleted by a version
// that kept no such records) must never stand for another: one already
// there is replaced.
void UndoJournal::recordWrittenOn(std::int64_t id, const SongMount& mount) {
  Statement insert = db_->prepare(
      "INSERT OR REPLACE INTO operation_mounts\n"
      "    (operation_id, mount_point, mount_root, fs_type, source, device, fs_uuid, fsid)\n"
      "VALUES (?,?,?,?,?,?,?,?);");
  insert.bind(1, id);
  insert.bind(2, mount.mountPoint.c_str());
  insert.bind(3, mount.root.c_str());
  insert.bind(4, mount.fsType.c_str());
  insert.bind(5, mount.source.c_str());
  insert.bind(6, mount.device.c_str());
  insert.bind(7, mount.uuid);
  insert.bind(8, mount.fsid);
  insert.step();
}

std::optional<SongMount> UndoJournal::writtenOn(std::int64_t id) {
  Statement select = db_->prepare(
      "SELECT mount_point, mount_root, fs_type, source, device, fs_uuid, fsid\n"
      "FROM operation_mounts WHERE operation_id=?;");
  select.bind(1, id);
  if (!select.step()) return std::nullopt;
  SongMount mount;
  mount.mountPoint = select.optionalText(0).value_or("");
  mount.root = select.optionalText(1).value_or("");
  mount.fsType = select.optionalText(2).value_or("");
  mount.source = select.optionalText(3).value_or("");
  mount.device = select.optionalText(4).value_or("");
  mount.uuid = select.optionalText(5);
  mount.fsid = select.optionalText(6);
  // A record that names no mount point tells nothing.
  if (mount.mountPoint.empty()) return std::nullopt;
  return mount;
}

MissingSong UndoJournal::missingSong(const Operation& op) {
  return MissingSongs::tell(op.path, writtenOn(op.id));
}

bool UndoJournal::songsDiskAway(const Operation& op) {
  const std::optional<SongMount> mount = writtenOn(op.id);
  return mount &&
         SongMount::there(*mount, MountTable::read()).likeness == SongMount::Likeness::other;
}

// The newest row of the path tells its disk: a mark is left by a write or an
// undo of that row, or by a later write that crashed before its row was
// kept, on the same disk as far as anything tells.
bool UndoJournal::pathsDiskAway(const std::string& path) {
  Statement select =
      db_->prepare("SELECT id FROM operations WHERE path=? ORDER BY id DESC LIMIT 1;");
  select.bind(1, path.c_str());
  if (!select.step() || select.isNull(0)) return false;
  Operation op;
  op.id = select.int64(0);
  return songsDiskAway(op);
}

}  // namespace orv
