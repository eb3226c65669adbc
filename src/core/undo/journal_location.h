#pragma once

#include <optional>
#include <string>

// Where the undo journal lives: the "Orvellion/Undo" folder of the user's
// data folder ($XDG_DATA_HOME, or ~/.local/share when it is unset, empty or
// not an absolute path).
namespace orv::JournalLocation {

// The data folder from the given variables; absent when neither gives one.
std::optional<std::string> dataFolder(const std::optional<std::string>& xdgDataHome,
                                      const std::optional<std::string>& home);
// `dataFolder` + "/Orvellion/Undo".
std::string undoFolder(const std::string& dataFolder);

// The same from this process's environment (the home folder falls back on the
// password database); absent when no data folder can be found.
std::optional<std::string> defaultUndoFolder();

// Creates `path` and its missing parents with permissions 0700; existing
// folders keep theirs. Raises the platform's error (std::system_error).
void createPrivateFolders(const std::string& path);

}  // namespace orv::JournalLocation
