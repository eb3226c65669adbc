/*
 * Keeps the copies list and the carried map in the settings as two texts, with no cached state of
 * its own. A change reads the stored text, has MusicCopies compute the new content and writes it
 * back whole. A copy has to be remembered before its fields are, since rememberCarried drops the
 * fields of paths without one.
 */
#include "musicbridge/music_copy_memory.h"

#include "safety/write_preflight.h"

namespace orv {

std::optional<std::string> MusicCopyMemory::storedCopies() const {
  return settings_.string(std::string(MusicCopies::copiesKey));
}

std::optional<std::string> MusicCopyMemory::storedCarried() const {
  return settings_.string(std::string(MusicCopies::carriedKey));
}

std::optional<std::string> MusicCopyMemory::persistentID(const std::string& path) const {
  return MusicCopies::persistentID(path, storedCopies());
}

void MusicCopyMemory::rememberMusicCopy(const std::string& path,
                                        const std::optional<std::string>& persistentID) {
  const auto stored = storedCopies();
  const auto copies = persistentID ? MusicCopies::remembering(path, *persistentID, stored)
                                   : MusicCopies::forgetting(path, stored);
  settings_.setString(std::string(MusicCopies::copiesKey), MusicCopies::copiesValue(copies));
  // This must follow the write above: the empty batch adds nothing, but the copies read inside no
  // longer hold the path, so its carried fields go.
  if (!persistentID) rememberCarried({});
}

bool MusicCopyMemory::rememberAdded(const std::string& filePath, const MusicAdded& added) {
  if (added.result != MusicRevealResult::revealed) return false;
  if (added.persistentID.empty() || added.musicPath.empty()) return false;
  // Compared by key, so "/System/Volumes/Data/m/a.mp3" and "/m/a.mp3" count as one file and no
  // copy is recorded.
  if (MusicCopies::pathKey(filePath) == MusicCopies::pathKey(added.musicPath)) return false;
  rememberMusicCopy(filePath, added.persistentID);
  return true;
}

void MusicCopyMemory::rememberCarried(const std::vector<MusicCopies::CarriedFields>& batch) {
  const auto map = MusicCopies::recordingCarried(batch, storedCarried(), storedCopies());
  settings_.setString(std::string(MusicCopies::carriedKey), MusicCopies::carriedValue(map));
}

bool MusicCopyMemory::musicShowsAfterSync(const std::string& path, bool musicAvailable) const {
  if (!musicAvailable) return false;
  return WritePreflight::isAppleMusicManaged(path) || persistentID(path).has_value();
}

}  // namespace orv
