#include "undo/journal_location.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "safety/path_parts.h"
#include "safety/platform_error.h"

namespace orv::JournalLocation {

std::optional<std::string> dataFolder(const std::optional<std::string>& xdgDataHome,
                                      const std::optional<std::string>& home) {
  if (xdgDataHome && !xdgDataHome->empty() && xdgDataHome->front() == '/') return *xdgDataHome;
  if (home && !home->empty() && home->front() == '/') {
    return PathParts::join(*home, ".local/share");
  }
  return std::nullopt;
}

std::string undoFolder(const std::string& dataFolder) {
  return PathParts::join(dataFolder, "Orvellion/Undo");
}

std::optional<std::string> defaultUndoFolder() {
  auto variable = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
  std::optional<std::string> home = variable("HOME");
  if (!home || home->empty()) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) home = entry->pw_dir;
  }
  auto data = dataFolder(variable("XDG_DATA_HOME"), home);
  if (!data) return std::nullopt;
  return undoFolder(*data);
}

void createPrivateFolders(const std::string& path) {
  std::string failure = "cannot create the folder ";
  failure += path;
  std::string standard = PathParts::standardized(path);
  if (standard.empty()) standard = ".";
  struct stat st {};
  if (::stat(standard.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    throwPlatformError(ENOTDIR, failure);
  }
  std::string parent = PathParts::parentFolder(standard);
  if (parent != standard) createPrivateFolders(parent);
  if (::mkdir(standard.c_str(), 0700) == 0) {
    (void)::chmod(standard.c_str(), 0700);  // whatever the process's umask
  } else if (errno != EEXIST) {
    throwPlatformError(errno, failure);
  }
}

}  // namespace orv::JournalLocation
