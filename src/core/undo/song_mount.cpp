#include "undo/song_mount.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>

#include "support/numbers.h"
#include "support/path_parts.h"

namespace orv {

namespace {

constexpr const char* kUuidLinks = "/dev/disk/by-uuid";

// FUSE types that reach files elsewhere (sshfs; gvfs, which puts every
// share and phone under one mount). Not a FUSE driver of a block device
// ("fuseblk", or "fuseblk." and the driver's name: ntfs-3g, exfat-fuse),
// which mounts a disk whose source names whatever device it is plugged in
// as, like any other disk's.
bool isFuseShareType(const std::string& fsType) {
  const bool block = fsType == "fuseblk" || fsType.starts_with("fuseblk.");
  return fsType.starts_with("fuse") && !block;
}

// File systems whose source names the share they reach; another source
// there is another share.
bool namesItsShare(const std::string& fsType) {
  static const std::set<std::string> kNetwork = {"nfs", "nfs4", "cifs", "smb3", "smbfs"};
  return kNetwork.contains(fsType) || isFuseShareType(fsType);
}

std::optional<dev_t> deviceNumber(const std::string& majorMinor) {
  const std::size_t colon = majorMinor.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::optional<std::int64_t> major = numbers::parseInt(majorMinor.substr(0, colon), false);
  std::optional<std::int64_t> minor = numbers::parseInt(majorMinor.substr(colon + 1), false);
  if (!major || !minor) return std::nullopt;
  return ::makedev(static_cast<unsigned>(*major), static_cast<unsigned>(*minor));
}

// The name of the link in /dev/disk/by-uuid whose block device is the
// mount's device or its source.
std::optional<std::string> uuidOf(const MountEntry& entry) {
  std::set<dev_t> devices;
  if (std::optional<dev_t> mounted = deviceNumber(entry.device)) devices.insert(*mounted);
  struct stat source {};
  if (entry.source.starts_with("/") && ::stat(entry.source.c_str(), &source) == 0 &&
      S_ISBLK(source.st_mode)) {
    devices.insert(source.st_rdev);
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(kUuidLinks), ::closedir);
  if (!dir) return std::nullopt;
  while (const dirent* link = ::readdir(dir.get())) {
    const std::string name = link->d_name;
    if (name == "." || name == "..") continue;
    struct stat target {};
    if (::stat(PathParts::join(kUuidLinks, name).c_str(), &target) == 0 &&
        S_ISBLK(target.st_mode) && devices.contains(target.st_rdev)) {
      return name;
    }
  }
  return std::nullopt;
}

// The two words of a file-system id, as stored.
std::string fsidText(std::uint32_t first, std::uint32_t second) {
  std::array<char, 20> hex{};
  std::snprintf(hex.data(), hex.size(), "%08x%08x", static_cast<unsigned>(first),
                static_cast<unsigned>(second));
  return hex.data();
}

std::optional<std::string> fsidOf(const std::string& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return std::nullopt;
  const auto first = static_cast<std::uint32_t>(fs.f_fsid.__val[0]);
  const auto second = static_cast<std::uint32_t>(fs.f_fsid.__val[1]);
  if (first == 0 && second == 0) return std::nullopt;
  return fsidText(first, second);
}

// The file-system id when it tells the file system apart: not when the
// system made it of the device number alone (vfat, xfs, exfat, ramfs), as
// the kernel encodes that number into it.
std::optional<std::string> identifyingFsid(const SongMount& mount) {
  if (!mount.fsid) return std::nullopt;
  if (std::optional<dev_t> device = deviceNumber(mount.device)) {
    const std::uint32_t major = ::major(*device);
    const std::uint32_t minor = ::minor(*device);
    const std::uint32_t encoded = (minor & 0xffU) | (major << 8) | ((minor & ~0xffU) << 12);
    if (*mount.fsid == fsidText(encoded, 0)) return std::nullopt;
  }
  return mount.fsid;
}

}  // namespace

std::optional<SongMount> SongMount::of(const std::string& path) {
  std::optional<MountEntry> entry =
      MountTable::holdingFolder(MountTable::read(), PathParts::parentFolder(path));
  if (!entry) return std::nullopt;
  return now(*entry);
}

// The id is asked of the mount point, not of the song's folder: a btrfs
// subvolume below the mount point has an id of its own, and the song's
// folder may be gone when the two are compared.
SongMount SongMount::now(const MountEntry& entry) {
  SongMount mount{entry.mountPoint, entry.root, entry.fsType, entry.source, entry.device, {}, {}};
  mount.uuid = uuidOf(entry);
  mount.fsid = fsidOf(entry.mountPoint);
  return mount;
}

bool SongMount::isFuseShare() const {
  return isFuseShareType(fsType);
}

SongMount::There SongMount::there(const SongMount& written, const std::vector<MountEntry>& table) {
  if (table.empty()) return {std::nullopt, Likeness::unknown};
  std::optional<MountEntry> entry =
      MountTable::at(table, written.mountPoint, MountTable::deviceOf(written.mountPoint));
  if (!entry) {
    // The system's own disk cannot go away: a table without it tells nothing.
    return {std::nullopt, written.mountPoint == "/" ? Likeness::unknown : Likeness::other};
  }
  const Likeness likeness = compare(written, now(*entry));
  return {std::move(entry), likeness};
}

SongMount::Likeness SongMount::compare(const SongMount& written, const SongMount& now) {
  if (written.fsType != now.fsType) return Likeness::other;
  // Another folder of a file system bound there (or another subvolume).
  if (written.root != now.root) return Likeness::other;
  if (written.uuid && now.uuid)
    return *written.uuid == *now.uuid ? Likeness::same : Likeness::other;
  if (namesItsShare(written.fsType) && written.source != now.source) return Likeness::other;
  const std::optional<std::string> writtenId = identifyingFsid(written);
  const std::optional<std::string> nowId = identifyingFsid(now);
  if (writtenId && nowId) return *writtenId == *nowId ? Likeness::same : Likeness::other;
  // A network share is told by its source; FUSE shares name one source for
  // all their shares. A disk whose id is made of its device number, or that
  // has none (FUSE gives none), is not told without its UUID.
  if (namesItsShare(written.fsType) && !written.isFuseShare()) return Likeness::same;
  return Likeness::unknown;
}

}  // namespace orv
