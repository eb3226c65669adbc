#pragma once

#include <string>
#include <vector>

#include "testlib/musicbrainz_catalogue.h"

// Two albums of six songs each as a new user's folder holds them: MP3, M4A and
// FLAC files, one title with its track number in front, album artists left
// empty, a cover in only some files; and the music database's catalogue of
// those albums, with a live take of one song besides, so that its row offers
// a second match.
namespace orv::test {

struct RoadSong {
  std::string file;         // the file's name
  std::string title;        // the title tag as the file has it
  std::string artist;       // its artist tag
  std::string album;        // its album tag
  std::string albumArtist;  // "" : an empty album artist tag
  int track = 0;            // 0: none
  bool cover = false;
  double seconds = 0;
};

const std::vector<RoadSong>& roadSongs();
const MusicBrainzCatalogue& roadCatalogue();

// The album titles, as the catalogue names them.
inline constexpr const char* roadFirstAlbum = "Harbour Lights";
inline constexpr const char* roadSecondAlbum = "Quiet Machines";
// The song whose row offers a live take besides the album one.
inline constexpr const char* roadTwoMatchSong = "Night Ferry";

// Makes the songs in `folder` with ffmpeg and tags them with mutagen; answers
// their paths in table order. Throws when a tool fails.
std::vector<std::string> writeRoadSongs(const std::string& folder);

}  // namespace orv::test
