#include "shell/instance_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/path_parts.h"

namespace orv::InstanceSocket {

bool isPrivateFolder(const std::string& path, uid_t user) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & 0777) == 0700;
}

std::optional<std::string> path(const std::optional<std::string>& runtimeFolder,
                                const std::string& temporaryFolder, uid_t user,
                                std::string* problem) {
  if (runtimeFolder && !runtimeFolder->empty() && runtimeFolder->front() == '/' &&
      isPrivateFolder(*runtimeFolder, user))
    return PathParts::join(*runtimeFolder, kName);
  const std::string folder = PathParts::join(temporaryFolder, "orvellion-" + std::to_string(user));
  // A folder made here is private whatever the umask; one found here may
  // have been made by anyone, and is checked as it is.
  if (::mkdir(folder.c_str(), 0700) == 0) (void)::chmod(folder.c_str(), 0700);
  if (isPrivateFolder(folder, user)) return PathParts::join(folder, kName);
  if (problem) *problem = folder + " is not a folder that only this user can enter";
  return std::nullopt;
}

std::optional<uid_t> peerUser(int descriptor) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof(credentials))
    return std::nullopt;
  return credentials.uid;
}

bool peerIsThisUser(int descriptor) {
  const std::optional<uid_t> peer = peerUser(descriptor);
  return peer && *peer == ::geteuid();
}

}  // namespace orv::InstanceSocket
