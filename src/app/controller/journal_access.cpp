/*
 * Holds either the open undo journal or the reason there is none, and words that state for the
 * interface. A failure while the journal is constructed becomes a stored problem instead of an
 * exception. Later, closeOnJournalFailure decides whether a failed write closes the journal for
 * good.
 */
#include "controller/journal_access.h"

#include <exception>
#include <utility>

#include "undo/journal_location.h"

namespace orv {

namespace {

// Rethrows the stored exception to recover its type; the catch order prefers the program's own
// message to a plain what().
std::string describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const OrvellionError& error) {
    return error.message();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace

JournalAccess JournalAccess::open(const std::optional<std::string>& folder,
                                  UndoJournal::AvailableBytes availableBytes) {
  std::optional<std::string> where = folder ? folder : JournalLocation::defaultUndoFolder();
  if (!where)
    return JournalAccess(std::string("Could not locate a data folder to store the undo history."));
  try {
    return JournalAccess(
        std::make_shared<UndoJournal>(*where, kRetentionByteCap, std::move(availableBytes)));
  } catch (...) {
    return JournalAccess(describe(std::current_exception()));
  }
}

JournalAccess::JournalAccess(std::shared_ptr<UndoJournal> journal) : journal_(std::move(journal)) {}

bool JournalAccess::isOpen() const {
  // The pointer alone is not enough: another holder can close the shared connection while this
  // object still keeps the journal.
  return journal_ != nullptr && journal_->db().handle() != nullptr;
}

std::optional<std::string> JournalAccess::problem() const {
  if (problem_) return problem_;
  if (journal_ && !isOpen()) return std::string(kClosedText);
  return std::nullopt;
}

std::string JournalAccess::refusal() const {
  // Only a close after opening answers with its own reason; a journal that failed to open gets the
  // general text here, while problem() still tells why.
  if (closedAfterOpening_ && problem_) return *problem_;
  if (journal_ && !isOpen()) return kClosedText;
  return kNoJournalText;
}

JournalAccess::JournalAccess(std::string problem) : problem_(std::move(problem)) {}

std::optional<std::string> JournalAccess::problemLine() const {
  if (isOpen()) return std::nullopt;
  return "Undo history unavailable - applying is disabled. " + problem().value_or("");
}

void JournalAccess::close(std::string problem) {
  // When another holder has already closed the connection, no reason is stored and problem() falls
  // back to kClosedText.
  if (!isOpen()) return;
  closedAfterOpening_ = true;
  // The connection is shared: whoever else holds the journal sees it closed.
  journal_->db().close();
  journal_.reset();
  if (!problem_) problem_ = std::move(problem);
}

void JournalAccess::closeOnJournalFailure(const OrvellionError& error) {
  if (error.kind() != OrvellionError::Kind::journalUnavailable || !isOpen()) return;
  // A refused row, a missing entry or a busy moment is that write's trouble:
  // its row shows it and the journal stays open for the others.
  if (journal_->databaseAnswers()) return;
  close(error.message());
}

}  // namespace orv
