#include "undo/undo_journal.h"

namespace orv {

// Settling interrupted writes needs the write protocol's traces; until those
// steps are built, opening settles nothing and leaves every row as it is.

void UndoJournal::recoverInterrupted() {}

void UndoJournal::reconcileOrphanBackups() {}

void UndoJournal::removeCrashLeftoverTemps() {}

}  // namespace orv
