/*
 * Moves the bytes of large pictures from memory into files and hands back artworks whose bytes are
 * read-only mappings of those files. Files are named by digest and live in a folder named by
 * process id, below a root shared between processes. One locked State remembers the root and
 * folder, both worked out on first use. Failure to spill is not an error: the caller gets the
 * artwork it passed in. sweepStale clears folders of processes that have ended, and
 * removeOwnFolder clears this process's own.
 */
#include "artwork/artwork_spill.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "support/numbers.h"

namespace orv::ArtworkSpill {
namespace {

// The two known flags record that a lookup was tried, not that it succeeded. A failed one
// therefore stays absent, without new attempts, until setCacheFolder resets the flags.
struct State {
  std::mutex lock;  // serialises the file work and the lazy folders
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

// A relative or unset HOME falls through to the password entry of the effective user, whose folder
// must be absolute as well.
std::optional<std::string> homeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home);
  struct passwd pw;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && pw.pw_dir &&
      pw.pw_dir[0] == '/') {
    return std::string(pw.pw_dir);
  }
  return std::nullopt;
}

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path,
// otherwise ~/.cache.
std::optional<std::string> userCacheFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
    return std::string(xdg);
  }
  if (auto home = homeFolder()) return *home + "/.cache";
  return std::nullopt;
}

// Caller holds the lock.
const std::optional<std::string>& rootLocked(State& s) {
  if (!s.rootKnown) {
    auto base = s.cacheOverride ? s.cacheOverride : userCacheFolder();
    if (base) s.root = *base + "/Orvellion/ArtSpill";
    s.rootKnown = true;
  }
  return s.root;
}

std::string ownName() {
  return numbers::format(static_cast<std::int64_t>(getpid()));
}

// Makes `path` and every missing folder above it with mode 0700.
bool makeFolders(const std::string& path) {
  // Starts after the leading slash: "/a/b" makes "/a" and then "/a/b".
  std::size_t pos = 1;
  while (true) {
    pos = path.find('/', pos);
    const std::string part = path.substr(0, pos);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
    ++pos;
  }
  // EEXIST is accepted above even when a plain file has the name, so the end result is checked
  // here. stat follows links, which lets a linked cache folder count.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Caller holds the lock. The process's folder, made on first use.
const std::optional<std::string>& folderLocked(State& s) {
  if (s.folderKnown) return s.folder;
  // Set before the work starts, so each early return below leaves a remembered failure.
  s.folderKnown = true;
  const auto& root = rootLocked(s);
  if (!root || !makeFolders(*root)) return s.folder;
  const std::string own = *root + "/" + ownName();
  // A folder of our process id left by an earlier process that had the same
  // id: its files are not ours to trust.
  std::error_code ignored;
  std::filesystem::remove_all(own, ignored);
  // Plain mkdir fails if anything still has this name, so a folder that could not be removed is
  // not reused.
  if (mkdir(own.c_str(), 0700) != 0) return s.folder;
  struct stat st;
  // lstat does not follow links: the name itself must be a folder owned by the effective user.
  if (lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    return s.folder;
  }
  s.folder = own;
  return s.folder;
}

// Accepts 64 lower-case hex digits. The name becomes part of a path, and this rules out slashes
// and dots.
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
  // The temporary file is in the target's folder because rename cannot cross file systems.
  std::string temp = folder + "/.spill-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    // write may take fewer bytes than asked, so the loop moves on by what was written and repeats
    // a call that a signal interrupted.
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so an error here also prevents the
  // rename.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::optional<Bytes> mapFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // mmap refuses a length of zero, so empty files are turned away together with anything that is
  // not a regular file.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    ::close(fd);
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (address == MAP_FAILED) return std::nullopt;
  // The mapping outlives the closed descriptor. This owner unmaps it with the same size once the
  // last reference is gone.
  std::shared_ptr<const void> owner(address,
                                    [size](const void* a) { munmap(const_cast<void*>(a), size); });
  return Bytes::adopt(std::move(owner), static_cast<const std::uint8_t*>(address), size);
}

// A whole decimal number in the signed 32-bit range, optional sign.
std::optional<std::int64_t> processNumber(const std::string& name) {
  if (name.empty()) return std::nullopt;
  auto value = numbers::parseInt(name, true);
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
  // An existing file for the digest is used again, so equal pictures share one file. Any lstat
  // error other than a missing file gives up.
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || !writeAtomically(*folder, path, artwork.data)) return artwork;
  }
  auto mapped = mapFile(path);
  // A file whose length differs from the picture's is not used.
  if (!mapped || mapped->size() != artwork.data.size()) return artwork;
  return artwork.withBytes(*mapped);
}

std::vector<Artwork> spill(const std::vector<Artwork>& artworks) {
  std::vector<Artwork> out;
  out.reserve(artworks.size());
  for (const Artwork& a : artworks) out.push_back(spill(a));
  return out;
}

void sweepStale() {
  std::optional<std::string> root;
  {
    // The lock covers just the root lookup, so spills in other threads need not wait for the
    // folder scan and the deletions.
    State& s = state();
    std::lock_guard guard(s.lock);
    root = rootLocked(s);
  }
  if (!root) return;
  DIR* dir = opendir(root->c_str());
  if (!dir) return;
  // Names are collected first, so the folder is not changed while it is being read.
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  const std::int64_t own = getpid();
  for (const std::string& name : names) {
    auto pid = processNumber(name);
    if (!pid || *pid == own) continue;
    // Signal 0 sends nothing and only tests whether the process exists. EPERM means it exists
    // under another user, so its folder stays. For "4321" with no such process, kill fails with
    // ESRCH and the folder goes.
    if (kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM) continue;
    std::error_code ignored;
    std::filesystem::remove_all(*root + "/" + name, ignored);
  }
}

// Existing mappings stay readable after their files are unlinked. The state still remembers the
// folder, so a later spill cannot create its file there and returns the artwork unchanged.
void removeOwnFolder() {
  std::optional<std::string> root;
  {
    State& s = state();
    std::lock_guard guard(s.lock);
    root = rootLocked(s);
  }
  if (!root) return;
  std::error_code ignored;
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
  // Both results derive from the cache folder, so both are forgotten. The next spill makes its
  // folder anew under the new root; folders already made under the old root are left in place.
  s.rootKnown = false;
  s.root.reset();
  s.folderKnown = false;
  s.folder.reset();
}

}  // namespace orv::ArtworkSpill
