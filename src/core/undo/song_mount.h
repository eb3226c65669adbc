#pragma once

#include <optional>
#include <string>
#include <vector>

#include "undo/mount_table.h"

namespace orv {

// The disk a song was written on: the mount that held the song's folder
// then, and what tells its file system from another beyond the device
// number, which a disk plugged in again (or a FUSE mount made again) does
// not keep.
struct SongMount {
  std::string mountPoint;
  std::string root;  // the folder of the file system mounted there
  std::string fsType;
  std::string source;
  std::string device;  // "major:minor"
  // The file system's UUID, where the system names it without privileges
  // (/dev/disk/by-uuid).
  std::optional<std::string> uuid;
  // statfs's file-system id at the mount point, its two words in hex: made
  // of the UUID by ext4, btrfs and overlayfs (and at random by each tmpfs
  // mount), of the device number by vfat, exfat, xfs and ramfs. Absent when
  // zero.
  std::optional<std::string> fsid;

  friend bool operator==(const SongMount&, const SongMount&) = default;

  // The mount that holds the folder of the file at `path` now; absent when
  // it cannot be told (no mount table, the folder cannot be reached).
  static std::optional<SongMount> of(const std::string& path);
  // `entry` with what its file system tells of itself now.
  static SongMount now(const MountEntry& entry);

  enum class Likeness {
    same,     // surely the file system written on, mounted the same way
    other,    // surely not: another file system, or another folder of it
    unknown,  // nothing tells
  };
  // Whether the mount `now`, on the mount point written on, is that disk.
  static Likeness compare(const SongMount& written, const SongMount& now);

  // The topmost mount on the mount point written on, in `table`, and how it
  // compares. Nothing mounted there is surely another disk (the system's own
  // disk cannot go away: a table without it tells nothing), and an empty
  // table (it could not be read) tells nothing.
  struct There {
    std::optional<MountEntry> mount;
    Likeness likeness = Likeness::unknown;
  };
  static There there(const SongMount& written, const std::vector<MountEntry>& table);

  // FUSE mounts that reach files elsewhere (sshfs; gvfs puts every share and
  // phone under one), not a FUSE driver of a disk ("fuseblk": exFAT, NTFS).
  bool isFuseShare() const;
};

}  // namespace orv
