/*
 * Finds the user's base folders and creates private folder chains. data, cache and config each
 * pass their XDG variable and the result of home to resolve, which takes the first absolute path
 * it can use. A relative or empty value counts as unset, so a result is either absolute or absent.
 */
#include "support/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orv::UserFolders {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

bool isAbsolute(const std::optional<std::string>& path) {
  return path && !path->empty() && path->front() == '/';
}

}  // namespace

std::optional<std::string> home() {
  if (auto h = variable("HOME"); isAbsolute(h)) return h;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r returns 0 even when the user has no entry, and found then stays null, so both are
  // checked. The entry's strings lie in buffer, so the path is copied out before returning.
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
      entry.pw_dir && entry.pw_dir[0] == '/') {
    return std::string(entry.pw_dir);
  }
  return std::nullopt;
}

std::optional<std::string> resolve(const std::optional<std::string>& var,
                                   const std::optional<std::string>& homeFolder,
                                   const std::string& fallbackUnderHome) {
  if (isAbsolute(var)) return var;
  if (!isAbsolute(homeFolder)) return std::nullopt;
  std::string out = *homeFolder;
  // A home of "/" gives "/.cache", and "/home/u" gives "/home/u/.cache".
  if (out.back() != '/') out += '/';
  return out + fallbackUnderHome;
}

std::optional<std::string> data() {
  return resolve(variable("XDG_DATA_HOME"), home(), ".local/share");
}

std::optional<std::string> cache() {
  return resolve(variable("XDG_CACHE_HOME"), home(), ".cache");
}

std::optional<std::string> config() {
  return resolve(variable("XDG_CONFIG_HOME"), home(), ".config");
}

bool makePrivateFolders(const std::string& path, std::error_code& error) {
  error.clear();
  if (path.empty()) {
    error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  std::size_t pos = 0;
  while (true) {
    // The search starts one past the previous slash, so a leading slash never yields an empty
    // part: "/a/b" is handled as "/a", then "/a/b". Parents come first because mkdir makes a
    // single level.
    pos = path.find('/', pos + 1);
    const std::string part = path.substr(0, pos);
    struct stat st;
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        error = std::make_error_code(std::errc::not_a_directory);
        return false;
      }
    } else if (::mkdir(part.c_str(), 0700) == 0) {
      (void)::chmod(part.c_str(), 0700);  // whatever the process's umask
    } else if (errno != EEXIST) {
      error = std::error_code(errno, std::generic_category());
      return false;
    }
    if (pos == std::string::npos) return true;
  }
}

}  // namespace orv::UserFolders
