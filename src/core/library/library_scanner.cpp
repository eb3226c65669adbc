#include "library/library_scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "library/needs_tuning_analyzer.h"
#include "model/tag_set.h"

namespace orv {
namespace {

constexpr std::int64_t kProgressEvery = 25;

enum class EntryKind { regularFile, folder, other, unknown };

struct Entry {
  std::string name;
  EntryKind kind;
};

// One opened folder: its path, its identity and its entries still to visit.
struct Level {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<Entry> entries;
  std::size_t next = 0;
};

EntryKind kindFromMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::regularFile;
  if (S_ISDIR(mode)) return EntryKind::folder;
  return EntryKind::other;
}

// Opens a folder without following a link in its last component and reads
// its visible entries, sorted by name. False when it cannot be opened.
bool readFolder(const std::string& path, bool followLink, Level& level) {
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (!followLink) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return false;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  level.path = path;
  level.device = info.st_dev;
  level.inode = info.st_ino;
  level.entries.clear();
  level.next = 0;
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name(item->d_name);
    if (name.empty() || name.front() == '.') continue;  // ".", ".." and hidden names
    EntryKind kind = EntryKind::unknown;
    switch (item->d_type) {
      case DT_REG:
        kind = EntryKind::regularFile;
        break;
      case DT_DIR:
        kind = EntryKind::folder;
        break;
      case DT_UNKNOWN: {
        struct stat entryInfo {};
        if (::fstatat(::dirfd(dir), item->d_name, &entryInfo, AT_SYMLINK_NOFOLLOW) == 0) {
          kind = kindFromMode(entryInfo.st_mode);
        }
        break;
      }
      default:
        kind = EntryKind::other;
        break;  // links, devices, sockets, pipes
    }
    level.entries.push_back({std::string(name), kind});
  }
  ::closedir(dir);
  std::sort(level.entries.begin(), level.entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

// The lower-cased (ASCII) extension of a file name, without the dot; empty
// when there is none. The supported extensions are all ASCII, and no other
// letter lower-cases into one of theirs.
std::string lowerExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

std::string standardisedFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(folder, error);
  if (error) path = folder;
  path = path.lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? folder + name : folder + "/" + name;
}

}  // namespace

LibraryScanner::LibraryScanner(std::shared_ptr<const TagEngine> tagEngine)
    : tagEngine_(std::move(tagEngine)) {}

LibraryScanner::Result LibraryScanner::scan(const std::string& folder, const Progress& onProgress,
                                            std::stop_token stop) const {
  Result result;
  // The folder the user picked may itself be reached through a link; nothing
  // below it is.
  std::vector<Level> levels(1);
  if (folder.empty() || !readFolder(standardisedFolder(folder), true, levels.front())) {
    return result;
  }
  const std::set<std::string>& supported = AudioFormats::supportedExtensions();
  Summary& summary = result.summary;
  std::int64_t sinceReport = 0;

  while (!levels.empty()) {
    if (stop.stop_requested()) break;
    Level& level = levels.back();
    if (level.next == level.entries.size()) {
      levels.pop_back();
      continue;
    }
    const Entry entry = level.entries[level.next++];
    const std::string path = joined(level.path, entry.name);

    if (entry.kind == EntryKind::folder) {
      Level child;
      if (!readFolder(path, false, child)) continue;  // unreadable or replaced by a link
      const bool isAncestor = std::any_of(levels.begin(), levels.end(), [&](const Level& open) {
        return open.device == child.device && open.inode == child.inode;
      });
      if (!isAncestor) levels.push_back(std::move(child));  // a bind-mount loop is not re-entered
      // `level` may dangle from here on.
    }

    if (supported.count(lowerExtension(entry.name)) == 0) continue;
    // A folder, a link or a device with a music extension is not a music
    // file; an entry whose kind could not be learnt counts as one.
    if (entry.kind != EntryKind::regularFile && entry.kind != EntryKind::unknown) continue;

    ++summary.scanned;
    if (++sinceReport == kProgressEvery) {
      if (onProgress) onProgress(summary.scanned);
      std::this_thread::yield();
      sinceReport = 0;
    }

    TagSet tags;
    try {
      tags = tagEngine_->read(path);
    } catch (const std::exception&) {
      ++summary.unreadable;
      continue;
    }
    if (!NeedsTuningAnalyzer::reasons(tags, entry.name).empty()) {
      result.worklist.push_back(path);
      ++summary.needing;
    }
  }

  if (onProgress) onProgress(summary.scanned);
  return result;
}

}  // namespace orv
