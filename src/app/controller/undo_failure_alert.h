#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// The alert after an undo that could not put every file back, offering to
// leave those files as they are, except files whose disk is away.
struct UndoFailureAlert {
  // One file not put back: the song's name when one is known, and the
  // message with the file's path shown as that name.
  struct Failure {
    std::optional<std::string> name;
    std::string message;
    // The file waits for its disk or folder to be connected: it can still
    // go back, so it is not offered to be left as it is.
    bool waitsForDisk = false;
  };

  std::string title;
  std::string message;
  // The explanation of Leave As Is; empty when it is not offered.
  std::string extra;
  // Some files may be left as they are: those that do not wait for their disk.
  bool offersLeaveAsIs = false;
  // The line kept for support messages (before the home folder is hidden).
  std::string remembered;

  // `earlier`: the undo steps below the newest, counted after the undo.
  static UndoFailureAlert make(const std::vector<Failure>& failures, std::int64_t earlier);

  // Of the failures at most this many are named in the message.
  static constexpr std::size_t kNamed = 5;
};

}  // namespace orv
