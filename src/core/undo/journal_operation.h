#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "safety/extended_attributes.h"
#include "safety/file_identity.h"

// The records of the undo journal: one row of the table `operations`, its
// status, and what a write hands the journal before its edit. UndoJournal
// names them UndoJournal::Operation, ::OperationStatus, ::BackupPolicy and
// ::PreEditState.
namespace orv {

enum class JournalOperationStatus {
  pending,         // opened before the edit; the backup (if any) is verified
  written,         // the edited copy is complete; the swap may or may not have happened
  committed,       // the file was replaced; undoable while a backup is present
  undone,          // put back from the backup
  orphaned,        // found after a crash with the file gone
  expired,         // its backup was removed by retention
  needsAttention,  // found after a crash in a state the journal does not settle
  kept,            // left as it is by the user after a failed undo
};

namespace JournalOperationStatuses {
// The text stored in the status column.
std::string_view storedText(JournalOperationStatus status);
// Any text outside the eight stored texts reads as needsAttention.
JournalOperationStatus fromStoredText(std::string_view text);
}  // namespace JournalOperationStatuses

// full: a verified backup copy is kept; none: the row can never be undone.
enum class JournalBackupPolicy { full, none };

using JournalTime = std::chrono::system_clock::time_point;

// Seconds since 1970 as stored in the REAL columns, and back.
double toUnixSeconds(JournalTime time);
JournalTime fromUnixSeconds(double seconds);

struct JournalOperation {
  std::int64_t id = 0;
  std::string batchId;
  JournalTime createdAt{};
  std::string path;
  std::string volumeID;
  std::uint64_t inode = 0;
  std::uint16_t mode = 0;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::optional<JournalTime> birthtime;
  std::uint64_t size = 0;
  std::string beforeSHA;
  std::optional<std::string> expectedAfterSHA;
  std::optional<std::string> afterSHA;
  Xattrs xattrs;
  std::optional<std::string> backupPath;  // file name inside the backups folder
  std::optional<std::string> backupSHA;
  std::optional<std::int64_t> backupBytes;
  JournalOperationStatus status = JournalOperationStatus::needsAttention;

  friend bool operator==(const JournalOperation&, const JournalOperation&) = default;
};

// What the journal needs to open a row for a write.
struct JournalPreEditState {
  std::string url;           // the file to write
  std::string backupSource;  // the writer's fresh hidden copy of it
  FileIdentity identity;
  std::string sha256;  // of the file before the write
  Xattrs xattrs;
};

}  // namespace orv
