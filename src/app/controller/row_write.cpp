/*
 * Writes one row's tags through the undo journal and reports the outcome as a Result. run passes a
 * chain of gates (journal open, preflight, stamp comparison) before performWrite, which receives a
 * callback that checks and rewrites the copy. Failures at the gates and exceptions from
 * performWrite all end in the local fail, which fills in the outcome, error and message.
 */
#include "controller/row_write.h"

#include <exception>

#include "safety/file_identity_reader.h"
#include "support/text.h"
#include "support/uuid.h"

namespace orv {

namespace {

constexpr const char* kNothingChanged = "Nothing was changed.";

// Whether a sentence already tells that the file was left alone.
bool saysNothingChanged(const std::string& message) {
  // Lowercased first, so the phrases searched for below must be written in lower case.
  const std::string lower = text::lowercased(message);
  return lower.find("nothing was changed") != std::string::npos ||
         lower.find("nothing was written") != std::string::npos ||
         lower.find("couldn't be changed") != std::string::npos || lower.starts_with("not changed");
}

}  // namespace

std::string RowWrite::newBatchId() {
  return "batch-" + Uuid::random();
}

std::string RowWrite::failureMessage(std::exception_ptr failure, const std::string& path,
                                     const std::string& songName) {
  std::string message;
  try {
    std::rethrow_exception(failure);
  } catch (const OrvellionError& error) {
    message = error.message(path, songName);
  } catch (const std::exception& error) {
    // An empty path would be an empty search text, so the sentence is then used as it stands.
    message = path.empty() ? std::string(error.what())
                           : text::replaceAll(error.what(), path, "\u201C" + songName + "\u201D");
  } catch (...) {
    message = "The file could not be written.";
  }
  // The closing sentence needs a finished one before it: "disk full" becomes "disk full.  Nothing
  // was changed."
  if (!message.empty() && message.back() != '.') message += ".";
  if (!saysNothingChanged(message)) {
    message += "  ";
    message += kNothingChanged;
  }
  return message;
}

RowWrite::Result RowWrite::run(JournalAccess& journal, const TagEngine& engine,
                               const WritePreflight::Environment& environment) const {
  Result result;
  auto fail = [&](Outcome outcome, std::exception_ptr failure) {
    result.outcome = outcome;
    try {
      // Rethrown to recover the type: an OrvellionError fills result.error and is shown to the
      // journal, while anything else leaves only the message.
      std::rethrow_exception(failure);
    } catch (const OrvellionError& error) {
      result.error = error;
      result.changedSinceRead = error.kind() == OrvellionError::Kind::fileChangedSinceRead;
      journal.closeOnJournalFailure(error);
    } catch (...) {
    }
    result.message = failureMessage(failure, path, songName);
    return result;
  };

  if (!journal.isOpen()) {
    return fail(Outcome::refused,
                std::make_exception_ptr(OrvellionError::journalUnavailable(journal.refusal())));
  }
  const PreflightDecision decision = WritePreflight::check(path, environment);
  if (decision.kind() == PreflightDecision::Kind::refuse && decision.error()) {
    return fail(Outcome::refused, std::make_exception_ptr(*decision.error()));
  }

  // The file must still be what was read: the same file, size and time now,
  // and the same bytes in the copy the writer takes (checked on the copy,
  // so that nothing can slip in between the check and the write).
  if (readStamp) {
    if (std::optional<FileStamp> now = [&]() -> std::optional<FileStamp> {
          try {
            return FileStamps::take(path, false);
          } catch (...) {
            return std::nullopt;  // the writer reports the missing file itself
          }
        }();
        now && !now->sameOnDisk(*readStamp)) {
      // Ending here means performWrite is not begun for a file already known to differ.
      return fail(Outcome::failed,
                  std::make_exception_ptr(OrvellionError::fileChangedSinceRead(path)));
    }
  }
  auto edit = [&](const std::string& copy) {
    // The hash is compared before engine.write, because the new tags would change it. The error
    // has the same kind as the stamp check's, so fail sets changedSinceRead for both.
    if (readStamp && FileIdentityReader::sha256Hex(copy) != readStamp->sha256) {
      throw OrvellionError::fileChangedSinceRead(path);
    }
    engine.write(tags, copy);
  };

  try {
    std::optional<std::int64_t> id =
        journal.journal()->performWrite(path, UndoJournal::BackupPolicy::full, batchId, at, edit);
    // A missing id is not a failure: the file was rewritten, but there is no entry to name.
    result.outcome = id ? Outcome::committed : Outcome::uncommitted;
    result.entryId = id;
    return result;
  } catch (...) {
    return fail(Outcome::failed, std::current_exception());
  }
}

}  // namespace orv
