/*
 * Moves the bytes of large pictures into files named by their SHA-256 digest and hands back
 * pictures that read from a mapping of those files. All functions share one State, whose lock
 * covers the lazily found root and the process's own folder. spill creates that folder on first
 * use, sweepStale clears those of ended processes, and removeOwnFolder deletes this one's.
 * setCacheFolder resets what was found, so that the next call looks again.
 */
#include "tagging/artwork_spill.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "support/file_io.h"
#include "support/numbers.h"
#include "support/user_folders.h"

namespace orv::ArtworkSpill {
namespace {

struct State {
  std::mutex lock;  // serialises the file work and the lazy folders
  // Tells "not looked up yet" from "looked up, and there is none"; folderKnown does the same for
  // the process's folder.
  bool rootKnown = false;
  std::optional<std::string> root;
  bool folderKnown = false;
  std::optional<std::string> folder;
  std::optional<std::string> cacheOverride;
};

State& state() {
  static State s;
  return s;
}

// Caller holds the lock.
const std::optional<std::string>& rootLocked(State& s) {
  if (!s.rootKnown) {
    auto base = s.cacheOverride ? s.cacheOverride : UserFolders::cache();
    if (base) s.root = *base + "/Orvellion/ArtSpill";
    s.rootKnown = true;
  }
  return s.root;
}

std::string ownName() {
  return numbers::format(static_cast<std::int64_t>(getpid()));
}

// Caller holds the lock. The process's folder, made on first use.
const std::optional<std::string>& folderLocked(State& s) {
  if (s.folderKnown) return s.folder;
  // Set before the work, so a failure is remembered too: later spills leave their pictures
  // unchanged without trying again until setCacheFolder resets it.
  s.folderKnown = true;
  const auto& root = rootLocked(s);
  std::error_code folderError;
  if (!root || !UserFolders::makePrivateFolders(*root, folderError)) return s.folder;
  const std::string own = *root + "/" + ownName();
  // A folder of our process id left by an earlier process that had the same
  // id: its files are not ours to trust.
  std::error_code ignored;
  std::filesystem::remove_all(own, ignored);
  // mkdir fails when the name still exists, so a folder that could not be removed above is not
  // adopted.
  if (mkdir(own.c_str(), 0700) != 0) return s.folder;
  struct stat st;
  if (lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    return s.folder;
  }
  s.folder = own;
  return s.folder;
}

// Accepts lower-case digits only. As the name becomes part of a path, this also keeps slashes and
// dots out of it.
bool isDigestName(const std::string& name) {
  if (name.size() != 64) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Writes the bytes to a temporary file beside `path` and renames it there, so
// that no reader ever sees a part of them.
bool writeAtomically(const std::string& folder, const std::string& path, const Bytes& bytes) {
  // mkostemp replaces the X's in this string, so temp then holds the real name for the rename and
  // the unlink. Sharing the folder with the target keeps the rename within one file system.
  std::string temp = folder + "/.spill-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  bool ok = FileIO::writeAll(fd, bytes.data(), bytes.size());
  // close can report a write error that came late, so its failure also stops the rename.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// A whole decimal number in the signed 32-bit range, optional sign.
std::optional<std::int64_t> processNumber(const std::string& name) {
  if (name.empty()) return std::nullopt;
  auto value = numbers::parseInt(name, true);
  // The range check lets sweepStale cast the number to pid_t without changing it.
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return value;
}

}  // namespace

Artwork spill(const Artwork& artwork) {
  if (artwork.data.size() < minimumBytes) return artwork;
  if (!isDigestName(artwork.sha256Hex)) return artwork;
  State& s = state();
  std::lock_guard guard(s.lock);
  const auto& folder = folderLocked(s);
  if (!folder) return artwork;
  const std::string path = *folder + "/" + artwork.sha256Hex;
  struct stat st;
  // A file already there under this digest is reused, so equal pictures share one file. Only a
  // missing file is written; another lstat error leaves the picture as it was.
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || !writeAtomically(*folder, path, artwork.data)) return artwork;
  }
  auto mapped = FileIO::mapFile(path, /*followLinks=*/false);
  // A file whose length differs from the picture's is not used.
  if (!mapped || mapped->size() != artwork.data.size()) return artwork;
  return artwork.withBytes(*mapped);
}

std::vector<Artwork> spill(const std::vector<Artwork>& artworks) {
  std::vector<Artwork> out;
  out.reserve(artworks.size());
  // The lock is taken anew for each picture; holding it around the loop would deadlock, as the
  // mutex is not recursive.
  for (const Artwork& a : artworks) out.push_back(spill(a));
  return out;
}

void sweepStale() {
  std::optional<std::string> root;
  {
    State& s = state();
    std::lock_guard guard(s.lock);
    root = rootLocked(s);
  }
  if (!root) return;
  DIR* dir = opendir(root->c_str());
  if (!dir) return;
  // Names are collected first, so nothing is deleted while the directory is being read.
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  const std::int64_t own = getpid();
  for (const std::string& name : names) {
    auto pid = processNumber(name);
    if (!pid || *pid == own) continue;
    // Signal 0 sends nothing and only tests for the process. EPERM means that it exists but
    // belongs to someone else, so its folder stays.
    if (kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM) continue;
    std::error_code ignored;
    std::filesystem::remove_all(*root + "/" + name, ignored);
  }
}

void removeOwnFolder() {
  std::optional<std::string> root;
  {
    State& s = state();
    std::lock_guard guard(s.lock);
    root = rootLocked(s);
  }
  if (!root) return;
  std::error_code ignored;
  // The state still holds the folder's path, so a later spill fails to write there and returns its
  // picture unchanged. Mappings made earlier stay readable after the files are unlinked.
  std::filesystem::remove_all(*root + "/" + ownName(), ignored);
}

std::optional<std::string> rootFolder() {
  State& s = state();
  std::lock_guard guard(s.lock);
  return rootLocked(s);
}

void setCacheFolder(std::optional<std::string> cacheFolder) {
  State& s = state();
  std::lock_guard guard(s.lock);
  s.cacheOverride = std::move(cacheFolder);
  s.rootKnown = false;
  s.root.reset();
  // The own folder lies under the root, so it must be forgotten along with it.
  s.folderKnown = false;
  s.folder.reset();
}

}  // namespace orv::ArtworkSpill
