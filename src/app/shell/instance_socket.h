#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Where the single-instance socket may live, and who is at the other end of
// it. Files are handed only to a process of the same user, and a process
// listens only where no other user can put a socket of their own first.
namespace orv::InstanceSocket {

// The socket's name inside its folder.
inline constexpr const char* kName = "orvellion-instance";

// Whether `path` is a folder only `user` can reach: a folder (not a link to
// one) owned by `user`, with mode 0700.
bool isPrivateFolder(const std::string& path, uid_t user);

// The socket's path for `user`: in `runtimeFolder` ($XDG_RUNTIME_DIR) when
// that is an absolute path to a private folder of the user (su keeps the
// other user's); else in "orvellion-<uid>" in `temporaryFolder`, made 0700
// when missing. Absent, with `problem` set, when that folder exists and is not
// private to the user: then there is no safe place.
std::optional<std::string> path(const std::optional<std::string>& runtimeFolder,
                                const std::string& temporaryFolder, uid_t user,
                                std::string* problem = nullptr);

// The user whose process made the other end of the connected local socket
// `descriptor`, as it was when it connected or listened; absent when the
// system does not tell.
std::optional<uid_t> peerUser(int descriptor);

// Whether the other end of `descriptor` is a process of this process's user.
bool peerIsThisUser(int descriptor);

}  // namespace orv::InstanceSocket
