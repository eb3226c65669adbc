#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "undo/undo_journal.h"

namespace orv {

// The controller's hold on the undo journal. The journal is open from the
// controller's start until the window closes or its database fails; once
// closed it stays closed, and every apply or undo is refused with the
// journal's problem text instead of touching files.
class JournalAccess {
 public:
  // Room kept for backups before the oldest expire.
  static constexpr std::int64_t kRetentionByteCap = 5'000'000'000;
  // The text when the journal was never opened and no reason is known.
  static constexpr const char* kNoJournalText =
      "Applying is disabled because the undo history could not be opened.";

  // Opens the journal in `folder` (the default folder when none): recovers
  // interrupted writes and clears leftovers. A failure leaves the access
  // closed with the failure's text.
  static JournalAccess open(const std::optional<std::string>& folder = std::nullopt,
                            UndoJournal::AvailableBytes availableBytes = {});

  // Shares the journal with whoever else holds it; a journal whose database
  // connection was closed by its other holder counts as closed here too.
  explicit JournalAccess(std::shared_ptr<UndoJournal> journal);
  explicit JournalAccess(std::string problem);
  JournalAccess(JournalAccess&&) = default;
  JournalAccess& operator=(JournalAccess&&) = default;

  bool isOpen() const;
  // The open journal; null once closed.
  UndoJournal* journal() const { return isOpen() ? journal_.get() : nullptr; }
  // The same, to share with the controller that owns it; null once closed.
  std::shared_ptr<UndoJournal> sharedJournal() const { return isOpen() ? journal_ : nullptr; }
  // Why there is no journal: the opening failure, or what closed it.
  std::optional<std::string> problem() const;
  // The text an apply or undo is refused with while there is no journal:
  // what closed it, or the fixed text when it could never be opened.
  std::string refusal() const;
  // The warning strip's line; none while the journal is open.
  std::optional<std::string> problemLine() const;
  // The text when the journal's connection was closed by its other holder.
  static constexpr const char* kClosedText = "The undo history was closed.";

  // Closes the database (for every holder) and keeps `problem` as the
  // reason; later calls keep the first reason.
  void close(std::string problem);
  // Closes the journal until the next start when `error` came from the
  // journal and its database no longer answers.
  void closeOnJournalFailure(const OrvellionError& error);

 private:
  std::shared_ptr<UndoJournal> journal_;
  std::optional<std::string> problem_;
  bool closedAfterOpening_ = false;
};

}  // namespace orv
