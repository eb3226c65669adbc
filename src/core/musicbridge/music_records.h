#pragma once

#include <string>

#include "musicbridge/music_copy_fields.h"

namespace orv {

// A file track of the Music library. Persistent IDs and paths are opaque
// texts: copied and compared as they are, never parsed.
struct MusicLibraryTrack {
  std::string path;  // POSIX path of the track's file
  std::string persistentID;
  friend bool operator==(const MusicLibraryTrack&, const MusicLibraryTrack&) = default;
};

// A picture to give a Music track: the image file's path.
struct MusicArtworkJob {
  std::string persistentID;
  std::string artworkFile;
};

// A property to set on a Music track.
struct MusicDetailsJob {
  std::string persistentID;
  MusicCopies::Detail detail;
};

// What Music did when asked to show (or add and show) a song.
enum class MusicRevealResult {
  revealed,      // Music found the track, showed it and came to the front
  notInLibrary,  // Music answered but holds no such track, or added nothing
  unreachable,   // no usable answer
};

// The result of adding a file to the Music library.
struct MusicAdded {
  MusicRevealResult result = MusicRevealResult::unreachable;
  std::string persistentID;  // empty when Music gave none
  std::string musicPath;     // the file the new track points to; empty when none
  friend bool operator==(const MusicAdded&, const MusicAdded&) = default;
};

}  // namespace orv
