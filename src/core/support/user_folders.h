#pragma once

#include <optional>
#include <string>
#include <system_error>

// The user's folders: the home folder and the XDG data, cache and config folders.
namespace orv::UserFolders {

// $HOME when it is an absolute path, otherwise the password database's entry.
std::optional<std::string> home();
// $XDG_DATA_HOME when it is an absolute path, otherwise ~/.local/share.
std::optional<std::string> data();
// $XDG_CACHE_HOME when it is an absolute path, otherwise ~/.cache.
std::optional<std::string> cache();
// $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config.
std::optional<std::string> config();

// The same rule from given values (for tests and for callers that read the
// environment themselves): the variable when absolute, else home + fallback.
std::optional<std::string> resolve(const std::optional<std::string>& variable,
                                   const std::optional<std::string>& home,
                                   const std::string& fallbackUnderHome);

// Creates `path` and its missing parents with mode 0700 (whatever the umask);
// existing folders keep theirs. False, with `error` set, on failure or when
// `path` exists and is no folder.
bool makePrivateFolders(const std::string& path, std::error_code& error);

}  // namespace orv::UserFolders
