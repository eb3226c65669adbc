#include "safety/atomic_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>

#include "safety/file_identity_reader.h"
#include "safety/platform_error.h"
#include "support/file_io.h"
#include "support/hashing.h"
#include "support/hidden_copy_name.h"
#include "support/path_parts.h"
#include "support/text.h"

namespace orv::AtomicWriter {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and answers the error number of close, 0 when it went well.
  int close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// What goes wrong with the hidden copy is told of the user's own file: the
// copy's name means nothing to them. The system's own words follow.
std::string cannotChange(const std::string& path, const std::string& why) {
  return path + " couldn't be changed: " + why;
}

std::string creationProblem(int error, const std::string& folder) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "the folder " + folder + " is not writable";
    case EROFS:
      return "the folder " + folder + " is on a read-only disk";
    case ENOSPC:
    case EDQUOT:
      return "the folder " + folder + " has no room for its new version";
    default:
      return "its new version couldn't be made in the folder " + folder;
  }
}

// The system's words at the end of a failure text about `temp`, else the
// whole text with `temp` read as `path`.
std::string systemWords(const std::string& text, const std::string& temp, const std::string& path) {
  const std::string marker = temp + ": ";
  if (auto at = text.rfind(marker); at != std::string::npos) {
    return text.substr(at + marker.size());
  }
  return text::replaceAll(text, temp, path);
}

// Copies the content of `path` into its new hidden copy `temp` (which must not
// exist) with the permission bits `mode`, and answers the SHA-256 of exactly
// the bytes copied, taken in the same pass. Each block is handed to the device
// as soon as it is written, so that the later flush has little left to wait
// for. Sets `created` once `temp` exists.
std::string copyContentHashing(const std::string& path, const std::string& temp, mode_t mode,
                               bool& created) {
  const std::string folder = PathParts::parentFolder(path);
  Descriptor in(FileIO::openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) throwPlatformError(errno, "cannot open " + path);
  Descriptor out(FileIO::openRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) {
    int error = errno;
    throwPlatformError(error, cannotChange(path, creationProblem(error, folder)));
  }
  created = true;
  const std::string notWritten =
      cannotChange(path, "its new version couldn't be written in the folder " + folder);

  Hashing::Sha256 hash;
  std::vector<char> buffer(kBlockSize);
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throwPlatformError(errno, "cannot read " + path);
    }
    if (n == 0) break;
    if (!FileIO::writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
      throwPlatformError(errno, notWritten);
    }
    // Only a hint to start writing back; the flush before the swap is what counts.
    (void)::sync_file_range(out.get(), offset, n, SYNC_FILE_RANGE_WRITE);
    offset += n;
    hash.update(buffer.data(), static_cast<std::size_t>(n));
  }
  if (::fchmod(out.get(), mode) != 0) {
    throwPlatformError(errno,
                       cannotChange(path, "the permissions of its new version couldn't be set"));
  }
  if (int error = out.close()) throwPlatformError(error, notWritten);
  return hash.finishHex();
}

// Gives the copy the owner and group of the file where the system allows it,
// and then the file's permission bits (changing the owner may clear some).
void takeOwnershipAndMode(const std::string& temp, const std::string& path,
                          const FileIdentity& original) {
  struct stat st {};
  if (::lstat(temp.c_str(), &st) != 0) {
    int error = errno;
    throw OrvellionError::ioFailure(
        cannotChange(path, "its new version couldn't be examined: " + errnoText(error)));
  }
  if (st.st_uid != original.uid || st.st_gid != original.gid) {
    if (::lchown(temp.c_str(), original.uid, original.gid) != 0) {
      // Not allowed to give the file away: keep at least its group when we may.
      (void)::lchown(temp.c_str(), static_cast<uid_t>(-1), original.gid);
    }
  }
  if (::chmod(temp.c_str(), original.mode) != 0) {
    int error = errno;
    throw OrvellionError::ioFailure(cannotChange(
        path, "the permissions of its new version couldn't be set: " + errnoText(error)));
  }
}

// `error` with the copy's path, then its name, read as the file's.
OrvellionError namingOwnFile(const OrvellionError& error, const std::string& temp,
                             const std::string& path) {
  return error.naming(temp, path).naming(PathParts::fileName(temp), PathParts::fileName(path));
}

// The same for the platform's error: its text, less the system's words the
// error adds itself, with the copy read as the file.
std::system_error namingOwnFile(const std::system_error& error, const std::string& temp,
                                const std::string& path) {
  std::string what = error.what();
  const std::string words = ": " + error.code().message();
  if (what.ends_with(words)) what.erase(what.size() - words.size());
  what = text::replaceAll(what, temp, path);
  what = text::replaceAll(what, PathParts::fileName(temp), PathParts::fileName(path));
  return std::system_error(error.code(), what);
}

bool isSymbolicLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Removes the hidden copy when the write ends early.
class TempGuard {
 public:
  explicit TempGuard(std::string path) : path_(std::move(path)) {}
  ~TempGuard() {
    if (armed_) (void)::unlink(path_.c_str());
  }
  TempGuard(const TempGuard&) = delete;
  TempGuard& operator=(const TempGuard&) = delete;
  void arm() { armed_ = true; }
  void disarm() { armed_ = false; }

 private:
  std::string path_;
  bool armed_ = false;
};

}  // namespace

const std::vector<std::string>& strippedXattrs() {
  static const std::vector<std::string> kNames = {"com.apple.quarantine"};
  return kNames;
}

std::string tempName(std::string_view fileName, std::string_view uuid, std::size_t nameLimit) {
  return HiddenCopyName::make(fileName, uuid, nameLimit);
}

void write(const std::string& path, bool preserveOriginalXattrs,
           const BeforeStateHook& beforeStateHook, const AfterEditHook& afterEditHook,
           const Edit& edit, const Flush& flush) {
  // 1. Links are refused before anything exists.
  if (isSymbolicLink(path)) throw OrvellionError::symlinkRefused(path);
  if (std::int64_t links = FileIdentityReader::linkCount(path); links >= 2) {
    throw OrvellionError::hardlinkRefused(path, links);
  }

  // 2. The file as it is now. Its digest is taken while it is copied (step 5):
  // the digest then describes exactly the bytes in the copy, and the re-check
  // before the swap proves the file still holds them.
  FileIdentity identity = FileIdentityReader::identity(path);
  Xattrs xattrs = FileIdentityReader::listXattrs(path);

  // 3-5. The hidden copy beside it; removed again on every failure from here on.
  const std::string folder = PathParts::parentFolder(path);
  const std::string temp = PathParts::join(
      folder, HiddenCopyName::fresh(PathParts::fileName(path), FileIO::nameLimit(folder)));
  TempGuard guard(temp);
  bool created = false;
  std::string digest;
  try {
    digest = copyContentHashing(path, temp, identity.mode, created);
  } catch (...) {
    if (created) guard.arm();
    throw;
  }
  guard.arm();

  // 6-11 work on the copy. What fails there is told of the user's own file:
  // the copy's name means nothing to them.
  try {
    // 6. The caller records the state before the edit.
    if (beforeStateHook) beforeStateHook(BeforeState{path, temp, identity, digest, xattrs});

    // 7. The edit.
    try {
      edit(temp);
    } catch (const OrvellionError&) {
      throw;
    } catch (const std::exception& e) {
      throw OrvellionError::tagEngineFailure(e.what());
    } catch (...) {
      throw OrvellionError::tagEngineFailure("unknown failure");
    }

    // 8. Attributes, owner, group and permission bits of the original.
    if (preserveOriginalXattrs) {
      Xattrs carried = xattrs;
      for (const auto& name : strippedXattrs()) carried.erase(name);
      try {
        FileIdentityReader::setXattrs(carried, temp);
      } catch (const OrvellionError& e) {
        throw OrvellionError::ioFailure(
            cannotChange(path, "its extended attributes couldn't be carried over: " +
                                   systemWords(e.text(), temp, path)));
      }
      for (const auto& name : strippedXattrs()) ExtendedAttributes::remove(name, temp);
    }
    takeOwnershipAndMode(temp, path, identity);

    // 9. The edited copy goes to the device before anything depends on it.
    try {
      flush(temp);
    } catch (const OrvellionError& e) {
      throw OrvellionError::ioFailure(cannotChange(
          path,
          "its new version couldn't be saved to the disk: " + systemWords(e.text(), temp, path)));
    }

    // 10. The caller records that the edit is done.
    if (afterEditHook) afterEditHook(temp);

    // 11. The file must still be the one that was copied.
    std::string digestNow = FileIdentityReader::sha256Hex(path);
    FileIdentity identityNow = FileIdentityReader::identity(path);
    if (std::int64_t links = FileIdentityReader::linkCount(path); links >= 2) {
      throw OrvellionError::hardlinkRefused(path, links);
    }
    if (digestNow != digest || identityNow.inode != identity.inode) {
      throw OrvellionError::fileModifiedDuringWrite(path);
    }
  } catch (const OrvellionError& e) {
    throw namingOwnFile(e, temp, path);
  } catch (const std::system_error& e) {
    throw namingOwnFile(e, temp, path);
  }

  // 12. The swap: the name moves to the new content in one step.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int error = errno;
    throw OrvellionError::ioFailure("atomic replace failed for " + path + ": " + errnoText(error));
  }
  guard.disarm();

  // 13. The folder entry goes to the device too.
  try {
    flush(folder);
  } catch (const OrvellionError& e) {
    throw SwapNotDurable(e);
  } catch (const std::exception& e) {
    throw SwapNotDurable(OrvellionError::ioFailure(e.what()));
  }
}

bool isOwnTemp(std::string_view candidate, std::string_view fileName, std::size_t nameLimit) {
  return HiddenCopyName::isCopyOf(candidate, fileName, nameLimit);
}

LeftoverSweep sweepLeftoverTemps(const std::string& path) noexcept {
  LeftoverSweep sweep;
  try {
    const std::string folder = PathParts::parentFolder(path);
    const std::string fileName = PathParts::fileName(path);
    const std::size_t nameLimit = FileIO::nameLimit(folder);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return sweep;
    std::vector<std::string> names;
    for (;;) {
      errno = 0;
      dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) {
        // A listing cut short by an error may have missed a copy.
        if (errno != 0) return sweep;
        break;
      }
      names.emplace_back(entry->d_name);
    }
    for (const auto& name : names) {
      if (name == fileName) sweep.sawFile = true;
      if (!isOwnTemp(name, fileName, nameLimit)) continue;
      std::string entryPath = PathParts::join(folder, name);
      struct stat st {};
      if (::lstat(entryPath.c_str(), &st) != 0) {
        if (errno != ENOENT) sweep.stuck.push_back(name);
        continue;
      }
      // A folder or a link under a copy's name is not a copy this writer made.
      if (!S_ISREG(st.st_mode)) continue;
      if (::unlink(entryPath.c_str()) == 0) {
        sweep.removed.push_back(name);
      } else if (errno != ENOENT) {
        sweep.stuck.push_back(name);
      }
    }
    sweep.finished = true;
  } catch (...) {
    // Out of memory while listing: the sweep did not finish.
  }
  return sweep;
}

std::vector<std::string> removeLeftoverTemps(const std::string& path) noexcept {
  return sweepLeftoverTemps(path).removed;
}

}  // namespace orv::AtomicWriter
