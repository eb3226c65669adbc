/*
 * Parses the kernel's mount table and finds the mount that sits on a mount point or holds a
 * folder. The lookups by folder or mount point take the table as an argument, so several questions
 * can be put to one reading of it. holdingFolder is the fullest path: it resolves the folder,
 * reads its device and hands both to holding, which matches mount points through contains. The
 * order of the table counts, because a later entry wins over an equal earlier one.
 */
#include "undo/mount_table.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "safety/file_identity_reader.h"
#include "support/text.h"

namespace orv {

namespace {

// The kernel writes a space, tab, newline or backslash in a path as "\" and
// three octal digits.
std::string unescapedMountPath(std::string_view field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const bool octal = field[i] == '\\' && i + 3 < field.size();
    // A first digit of at most 3 keeps the value within one byte ("\377" is 255). "\040" gives 0 *
    // 64 + 4 * 8 + 0 = 32, a space.
    if (octal && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' &&
        field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

std::optional<MountEntry> entryOfLine(std::string_view line) {
  std::vector<std::string> fields = text::split(line, " ");
  // id, parent, device, root, mount point, options, optional fields, "-",
  // type, source, super options.
  std::size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  // In "29 1 8:2 / /mnt rw - ext4 /dev/sdb1 rw" the dash is field 6, the type 7 and the source 8.
  // Without a dash the search runs off the end, and the second test drops the line.
  if (fields.size() < 6 || dash + 2 >= fields.size()) return std::nullopt;
  MountEntry entry;
  entry.mountId = fields[0];
  entry.device = fields[2];
  entry.root = unescapedMountPath(fields[3]);
  entry.mountPoint = unescapedMountPath(fields[4]);
  entry.fsType = unescapedMountPath(fields[dash + 1]);
  entry.source = unescapedMountPath(fields[dash + 2]);
  return entry;
}

}  // namespace

namespace MountTable {

std::vector<MountEntry> read() {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str());
}

std::vector<MountEntry> parse(std::string_view text) {
  std::vector<MountEntry> table;
  for (const std::string& line : text::split(text, "\n")) {
    if (std::optional<MountEntry> entry = entryOfLine(line)) table.push_back(std::move(*entry));
  }
  return table;
}

std::string deviceOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return FileIdentityReader::volumeID(::major(st.st_dev), ::minor(st.st_dev));
}

bool contains(const std::string& mountPoint, const std::string& folder) {
  // The root needs its own case: with a slash added it would be "//", which starts no canonical
  // path.
  if (mountPoint == "/") return folder.starts_with("/");
  // The added slash keeps "/mnt/usb" from containing "/mnt/usb2".
  return folder == mountPoint || folder.starts_with(mountPoint + "/");
}

std::optional<MountEntry> at(const std::vector<MountEntry>& table, const std::string& mountPoint,
                             const std::string& device) {
  std::optional<MountEntry> last;
  std::optional<MountEntry> lastOnDevice;
  for (const MountEntry& entry : table) {
    if (entry.mountPoint != mountPoint) continue;
    last = entry;
    if (entry.device == device) lastOnDevice = entry;
  }
  return lastOnDevice ? lastOnDevice : last;
}

std::optional<MountEntry> holding(const std::vector<MountEntry>& table,
                                  const std::string& canonicalFolder, const std::string& device) {
  std::optional<MountEntry> deepest;
  std::optional<MountEntry> deepestOnDevice;
  // The matching mount points all lead to the same folder, so the longer text is the deeper one.
  // Length alone can mislead: a mount on /mnt/usb that a later mount on /mnt covers is still the
  // longest, but the files then carry the device of /mnt, and that entry is returned.
  for (const MountEntry& entry : table) {
    if (!contains(entry.mountPoint, canonicalFolder)) continue;
    // Of equally deep mount points the later one is stacked on the earlier.
    if (!deepest || entry.mountPoint.size() >= deepest->mountPoint.size()) deepest = entry;
    if (entry.device == device &&
        (!deepestOnDevice || entry.mountPoint.size() >= deepestOnDevice->mountPoint.size())) {
      deepestOnDevice = entry;
    }
  }
  return deepestOnDevice ? deepestOnDevice : deepest;
}

std::optional<MountEntry> holdingFolder(const std::vector<MountEntry>& table,
                                        const std::string& folder) {
  // Links must be resolved first, as contains only compares text. With a null buffer realpath
  // allocates the result, hence free.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  const std::string canonical = resolved.get();
  const std::string device = deviceOf(canonical);
  // Without a device, holding would fall back to the deepest mount point, which may be a covered
  // one.
  if (device.empty()) return std::nullopt;
  return holding(table, canonical, device);
}

}  // namespace MountTable

}  // namespace orv
