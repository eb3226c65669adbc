#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// One line of the process's mount table (/proc/self/mountinfo).
struct MountEntry {
  std::string mountId;     // unique while the mount exists
  std::string device;      // "major:minor" of the mounted file system
  std::string root;        // the folder of the file system mounted here ("/" unless bound)
  std::string mountPoint;  // where it is mounted, as this process sees it
  std::string fsType;      // "ext4", "vfat", "fuse.sshfs", ...
  std::string source;      // "/dev/sdb1", "server:/export", or a label

  friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// The mounts of this process, in the order the kernel lists them (a mount
// stacked on another comes after it).
namespace MountTable {

// The current table; empty when it cannot be read.
std::vector<MountEntry> read();
// The table in the text of /proc/self/mountinfo; lines it cannot read are
// skipped.
std::vector<MountEntry> parse(std::string_view text);

// The mount that holds `canonicalFolder` (a path with no link, "." or ".."
// in it), whose files carry `device`: of the mounts whose mount point
// contains the folder, the deepest on that device, the topmost there. File
// systems whose files carry another number than the mount's (btrfs
// subvolumes) find none on their device: the topmost mount on the deepest
// mount point then. Absent when no mount point contains the folder.
std::optional<MountEntry> holding(const std::vector<MountEntry>& table,
                                  const std::string& canonicalFolder, const std::string& device);

// The mount that holds the folder `folder` (any path to it) now: `holding`
// for its canonical path and its device. Absent when the folder cannot be
// reached or no mount holds it.
std::optional<MountEntry> holdingFolder(const std::vector<MountEntry>& table,
                                        const std::string& folder);

// The topmost mount on `mountPoint`: the last whose device is `device`
// (what the mount point's own folder carries now), else the last there.
std::optional<MountEntry> at(const std::vector<MountEntry>& table, const std::string& mountPoint,
                             const std::string& device);

// The device of the file system that holds `path` ("major:minor", as the
// table gives it); empty when it cannot be read.
std::string deviceOf(const std::string& path);

// True when `mountPoint` is `folder` or a folder above it.
bool contains(const std::string& mountPoint, const std::string& folder);

}  // namespace MountTable

}  // namespace orv
