#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "testlib/musicbrainz_catalogue.h"

// A small messy library for the identification without a recognition hint:
// songs tagged and named the way real libraries are (the artist in the title
// tag, track numbers in titles and names, noise, "feat." credits, titles and
// artists in other scripts, an artist tag in a second script, a file that is
// a live take while its album tag names the studio album, no artist tag at
// all), and a catalogue of the music database that holds their recordings
// among others of the same titles.
namespace orv::test {

struct MessySong {
  std::string what;  // what is messy about it
  std::string name;  // the file name
  double seconds = 0;
  // ID3 text frames written with mutagen: {"TIT2", "Title"}, ...
  std::vector<std::pair<std::string, std::string>> frames;
  std::string recordingID;  // the recording the song is
};

const std::vector<MessySong>& messySongs();

// The recordings of the songs and of other takes and other artists' songs of
// the same titles.
const MusicBrainzCatalogue& messyCatalogue();

// AcoustID's answer to a look-up of a song of the library: it hears the
// catalogue's recordings of the song's length (within a second).
HttpTestServer::Reply messyAcoustIDAnswer(const HttpTestServer::Request& request);

// Writes the songs into `folder` (made with ffmpeg, tagged with mutagen), in
// table order; answers their paths. Throws when a tool fails.
std::vector<std::string> writeMessySongs(const std::string& folder);
// The same for the songs at `indices` of the table, in that order.
std::vector<std::string> writeMessySongs(const std::string& folder,
                                         const std::vector<std::size_t>& indices);

}  // namespace orv::test
