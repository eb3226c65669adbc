#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/tag_engine.h"
#include "musicbridge/apple_music_sync.h"
#include "musicbridge/music_copies.h"

// The two pushes of a sync: covers from the files to their Music tracks, and
// tag values from original files to their remembered Music copies. Both read
// files and block on Music, so they run off the interface thread; they touch
// no shared state and raise nothing.
namespace orv::MusicPushes {

// For each (file, track) pair: the file's front cover, or else its first
// usable picture, written unchanged into "ov-art-<UUID>.img" (mode 0600) in
// a private temporary folder, then all of them handed to Music in one
// manifest. A file that cannot be read, has no usable picture or whose image
// cannot be written is skipped. Answers how many tracks got their cover.
// The image files and their folder are removed when the push ends, also
// when it ends by an exception.
std::int64_t pushArtFromDisk(const std::vector<MusicCopies::Copy>& pairs, const TagEngine& engine,
                             AppleMusicSync& music);

struct DetailsPushed {
  // How many copies took at least one value.
  std::int64_t detailed = 0;
  // Per copy whose files were read: the fields it now carries, for
  // MusicCopyMemory::rememberCarried.
  std::vector<MusicCopies::CarriedFields> carried;
};

// For each remembered copy whose track Music still lists (`copyPaths`:
// persistent ID -> path of the track's file): the values of the original
// that the copy lacks (MusicCopies::details), all sent in one manifest. A
// copy whose original or copy file cannot be read is skipped. A copy whose
// values Music did not take keeps what it carried before, together with the
// original's fields.
DetailsPushed pushDetailsFromDisk(const std::vector<MusicCopies::Copy>& pairs,
                                  const std::map<std::string, std::string>& copyPaths,
                                  const MusicCopies::CarriedMap& carried, const TagEngine& engine,
                                  AppleMusicSync& music);

}  // namespace orv::MusicPushes
