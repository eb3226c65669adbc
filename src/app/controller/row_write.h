#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "controller/journal_access.h"
#include "model/tag_engine.h"
#include "model/tag_set.h"
#include "safety/file_stamp.h"
#include "safety/write_preflight.h"
#include "support/orvellion_error.h"
#include "undo/journal_operation.h"

namespace orv {

// One row's write: the pre-write check, the check that the file is still
// what was read, then the journal's write protocol (in-flight mark, hidden
// copy, verified backup and pending entry, tags written into the copy, entry
// marked written, file re-checked, atomic replace, commit). Nothing of the
// protocol is repeated here: the journal carries it out.
struct RowWrite {
  std::string path;
  TagSet tags;
  // What the file was when the row's tags were read; none skips the check.
  std::optional<FileStamp> readStamp;
  std::string batchId;
  JournalTime at{};
  // The song name that stands for the path in messages.
  std::string songName;

  enum class Outcome {
    committed,    // rewritten, undoable
    uncommitted,  // rewritten, but no undo before the next start
    refused,      // the pre-write check refused; nothing was opened
    failed,       // the write was tried and failed; the file is as it was
  };
  struct Result {
    Outcome outcome = Outcome::failed;
    std::optional<std::int64_t> entryId;
    // The failure as the application's error; none for a foreign failure.
    std::optional<OrvellionError> error;
    // The row's message, ending "  Nothing was changed.".
    std::string message;
    // The file was changed by another program since its tags were read.
    bool changedSinceRead = false;

    bool rewritten() const {
      return outcome == Outcome::committed || outcome == Outcome::uncommitted;
    }
  };

  // Needs an open journal (the caller checks). Never raises. A journal
  // failure closes the journal.
  Result run(JournalAccess& journal, const TagEngine& engine,
             const WritePreflight::Environment& environment = {}) const;

  // "batch-" and a new upper-case UUID.
  static std::string newBatchId();
  // The message of a failed write: the error's sentence with the path shown
  // as the song name, then "  Nothing was changed." unless it says so already.
  static std::string failureMessage(std::exception_ptr failure, const std::string& path,
                                    const std::string& songName);
};

}  // namespace orv
