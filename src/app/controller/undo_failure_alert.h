#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// The alert after an undo that could not put every file back, offering to
// leave those files as they are.
struct UndoFailureAlert {
  // One file not put back: the song's name when one is known, and the
  // message with the file's path shown as that name.
  struct Failure {
    std::optional<std::string> name;
    std::string message;
  };

  std::string title;
  std::string message;
  // The explanation of Leave As Is.
  std::string extra;
  // The line kept for support messages (before the home folder is hidden).
  std::string remembered;

  // `earlier`: the undo steps below the newest, counted after the undo.
  static UndoFailureAlert make(const std::vector<Failure>& failures, std::int64_t earlier);

  // Of the failures at most this many are named in the message.
  static constexpr std::size_t kNamed = 5;
};

}  // namespace orv
