#include "undo/journal_location.h"

#include <system_error>

#include "safety/platform_error.h"
#include "support/path_parts.h"
#include "support/user_folders.h"

namespace orv::JournalLocation {

std::optional<std::string> dataFolder(const std::optional<std::string>& xdgDataHome,
                                      const std::optional<std::string>& home) {
  return UserFolders::resolve(xdgDataHome, home, ".local/share");
}

std::string undoFolder(const std::string& dataFolder) {
  return PathParts::join(dataFolder, "Orvellion/Undo");
}

std::optional<std::string> defaultUndoFolder() {
  auto data = UserFolders::data();
  if (!data) return std::nullopt;
  return undoFolder(*data);
}

void createPrivateFolders(const std::string& path) {
  static const std::string kCurrentFolder(".");
  const std::string standard = PathParts::standardized(path);
  std::error_code error;
  if (!UserFolders::makePrivateFolders(standard.empty() ? kCurrentFolder : standard, error)) {
    std::string failure = "cannot create the folder ";
    failure += path;
    throwPlatformError(error.value(), failure);
  }
}

}  // namespace orv::JournalLocation
