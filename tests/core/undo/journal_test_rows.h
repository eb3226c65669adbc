#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "undo/undo_journal.h"

namespace orv::test {

// A journal size cap far above what any test writes.
inline constexpr std::int64_t kCap = 5'000'000'000;

// Inserts a row the way a write would have left it, for tests of the store,
// with the disk its file is on (when it is there) as the one written on.
inline std::int64_t insertOperation(UndoJournal& journal, const UndoJournal::Operation& op,
                                    const std::string& statusText) {
  Statement insert = journal.db().prepare(
      "INSERT INTO operations (batch_id, created_at, path, volume_id, inode, mode, uid, gid, "
      "birthtime, size, before_sha, expected_after_sha, after_sha, xattrs, backup_path, "
      "backup_sha, backup_bytes, status) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
  insert.bind(1, op.batchId.c_str());
  insert.bind(2, toUnixSeconds(op.createdAt));
  insert.bind(3, op.path.c_str());
  insert.bind(4, op.volumeID.c_str());
  insert.bind(5, static_cast<std::int64_t>(op.inode));
  insert.bind(6, std::int64_t{op.mode});
  insert.bind(7, std::int64_t{op.uid});
  insert.bind(8, std::int64_t{op.gid});
  insert.bind(9, op.birthtime ? std::optional<double>(toUnixSeconds(*op.birthtime)) : std::nullopt);
  insert.bind(10, static_cast<std::int64_t>(op.size));
  insert.bind(11, op.beforeSHA.c_str());
  insert.bind(12, op.expectedAfterSHA);
  insert.bind(13, op.afterSHA);
  insert.bind(14, std::optional(UndoJournal::encodeXattrs(op.xattrs)));
  insert.bind(15, op.backupPath);
  insert.bind(16, op.backupSHA);
  insert.bind(17, op.backupBytes);
  insert.bind(18, statusText.c_str());
  insert.step();
  const std::int64_t id = journal.db().lastInsertRowId();
  if (std::optional<SongMount> mount = SongMount::of(op.path)) journal.recordWrittenOn(id, *mount);
  return id;
}

inline std::int64_t insertOperation(UndoJournal& journal, const UndoJournal::Operation& op) {
  return insertOperation(journal, op, std::string(JournalOperationStatuses::storedText(op.status)));
}

}  // namespace orv::test
