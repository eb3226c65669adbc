#pragma once

#include <optional>
#include <string>
#include <vector>

#include "musicbridge/music_copies.h"
#include "musicbridge/music_records.h"
#include "support/settings_store.h"

namespace orv {

// The Music-copy memory kept in the settings (OrvellionMusicCopies and
// OrvellionMusicCopyFields, see MusicCopies). Called on the interface
// thread; the pushes of a sync get the values read here passed in.
class MusicCopyMemory {
 public:
  explicit MusicCopyMemory(SettingsStore& settings) : settings_(settings) {}

  std::optional<std::string> storedCopies() const;
  std::optional<std::string> storedCarried() const;

  // The persistent ID remembered for the file's copy.
  std::optional<std::string> persistentID(const std::string& path) const;

  // With an ID: remembers it as the newest copy of the path (replacing older
  // rows for the same file). Without one (Music holds no such track any
  // more): forgets the path's copy and the fields carried to it.
  void rememberMusicCopy(const std::string& path, const std::optional<std::string>& persistentID);

  // After Add to Music: remembers the new track when Music put it on a copy
  // at another path, and answers whether it did. A track without an ID or a
  // path, or one on the file itself (the library index reaches it), is not
  // remembered. The caller then stores the fields the file holds
  // (MusicCopies::heldFields) with rememberCarried.
  bool rememberAdded(const std::string& filePath, const MusicAdded& added);

  // Stores each pair's fields under its path key and drops the fields of
  // files that have no remembered copy. Always writes.
  void rememberCarried(const std::vector<MusicCopies::CarriedFields>& batch);

  // Whether a change written to this file shows in Music after a sync: the
  // file lies in Music's own media folder, or a copy of it is remembered.
  // Never where Music is not available.
  bool musicShowsAfterSync(const std::string& path, bool musicAvailable) const;

 private:
  SettingsStore& settings_;
};

}  // namespace orv
