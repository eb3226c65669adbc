#pragma once

#include <optional>
#include <string>
#include <vector>

#include "undo/mount_table.h"
#include "undo/song_mount.h"

namespace orv {

// Where a song went that is no longer at the path it was written to, as far
// as the disk it was written on tells.
enum class MissingSong {
  moved,       // its folder is there, on that disk: the song was moved,
               // renamed or deleted
  folderGone,  // a folder above its own is there, on that disk: its folder
               // was moved, renamed or deleted
  diskAway,    // that disk is not mounted where it was: nothing is mounted
               // there now, or surely another disk or folder is
  unsure,      // nothing tells the disk that is there from the one written
               // on (no record of it, or a file system that only has a
               // device number, which a disk plugged in again does not keep,
               // or not even that: a FUSE driver's disk without its UUID)
};

namespace MissingSongs {

// Asks the mount table and the folders of `path` now. A FUSE mount of
// shares holds many of them (gvfs): only its folder being there tells the
// song moved.
MissingSong tell(const std::string& path, const std::optional<SongMount>& writtenOn);
// The same with the mount table `table`.
MissingSong tell(const std::string& path, const std::optional<SongMount>& writtenOn,
                 const std::vector<MountEntry>& table);

}  // namespace MissingSongs

}  // namespace orv
