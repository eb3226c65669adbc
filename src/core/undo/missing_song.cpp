#include "undo/missing_song.h"

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "support/path_parts.h"
#include "undo/mount_table.h"

namespace orv {

namespace {

enum class Listing { listed, missing, unreadable };

// A folder that is not there sends the look upwards; one that is there but
// cannot be read (no permission, a disk gone from under its mount) tells
// nothing.
Listing listing(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (dir) return Listing::listed;
  return errno == ENOENT || errno == ENOTDIR ? Listing::missing : Listing::unreadable;
}

// True when `folder` lies on the mount `mount` (not on one mounted below it,
// nor on what its mount point covers).
bool liesOn(const std::string& folder, const MountEntry& mount,
            const std::vector<MountEntry>& table) {
  std::optional<MountEntry> holder = MountTable::holdingFolder(table, folder);
  return holder && holder->mountId == mount.mountId;
}

}  // namespace

namespace MissingSongs {

MissingSong tell(const std::string& path, const std::optional<SongMount>& writtenOn) {
  return writtenOn ? tell(path, writtenOn, MountTable::read()) : MissingSong::unsure;
}

MissingSong tell(const std::string& path, const std::optional<SongMount>& writtenOn,
                 const std::vector<MountEntry>& table) {
  if (!writtenOn) return MissingSong::unsure;
  const auto [there, likeness] = SongMount::there(*writtenOn, table);
  if (likeness == SongMount::Likeness::other) return MissingSong::diskAway;
  if (!there) return MissingSong::unsure;
  if (likeness == SongMount::Likeness::unknown && !writtenOn->isFuseShare()) {
    return MissingSong::unsure;
  }

  // The nearest folder of the song that is there: its own, or one above it.
  std::string folder = PathParts::parentFolder(path);
  bool own = true;
  for (Listing found = listing(folder); found != Listing::listed; found = listing(folder)) {
    if (found == Listing::unreadable) return MissingSong::unsure;
    // A FUSE mount stays when one of its shares goes.
    if (writtenOn->isFuseShare()) return MissingSong::unsure;
    std::string above = PathParts::parentFolder(folder);
    if (above == folder) return MissingSong::unsure;
    folder = std::move(above);
    own = false;
  }
  if (!liesOn(folder, *there, table)) return MissingSong::unsure;
  return own ? MissingSong::moved : MissingSong::folderGone;
}

}  // namespace MissingSongs

}  // namespace orv
