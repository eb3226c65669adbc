/*
 * Builds one made-up music collection twice: as audio files with untidy tags, and as the catalogue
 * entries those files should match. Both sides come from the same song table, whose order ties
 * them together: a song's position decides its album, its track and its recording id in the
 * catalogue. The files are made as plain tones first and tagged afterwards by a Python script that
 * reads a temporary table.
 */
#include "road_library.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "testlib/audio_tools.h"
#include "testlib/temp_dir.h"

namespace orv::test {
namespace {

// Repeats `kind` eight times and pads `n` to twelve digits, so mbid('a', 1) gives
// "aaaaaaaa-0000-4000-8000-000000000001". That is 36 characters and the terminator, within the 40
// of the buffer. `kind` has to be a hexadecimal digit for the result to keep the form of a UUID.
std::string mbid(char kind, int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%c%c%c%c%c%c%c%c-0000-4000-8000-%012d", kind, kind, kind, kind,
                kind, kind, kind, kind, n);
  return text;
}

// What the recordings of one album share: 'a' ids mark the artist, 'b' the group and 'c' the
// release, while 'd' is left for the recordings.
struct Album {
  CatalogueArtist artist;
  CatalogueGroup group;
  std::string releaseID;
  std::string date;
};

const Album& firstAlbum() {
  static const Album album{{mbid('a', 1), "The Lanterns", {}},
                           {mbid('b', 1), roadFirstAlbum, "Album", {}, "2014-05-02"},
                           mbid('c', 1),
                           "2014-05-02"};
  return album;
}

const Album& secondAlbum() {
  static const Album album{{mbid('a', 2), "Mira Solen", {}},
                           {mbid('b', 2), roadSecondAlbum, "Album", {}, "2019-10-11"},
                           mbid('c', 2),
                           "2019-10-11"};
  return album;
}

// Derives the catalogue from the song table by position, not from its tags. Song index 10 falls to
// the second album as track 10 % 6 + 1 = 5 with recording number 11, although its file carries no
// track number. The split at six and the twelve titles below fix the table's size and order: a
// thirteenth song would read past the titles.
std::vector<CatalogueRecording> recordings() {
  std::vector<CatalogueRecording> out;
  const auto& songs = roadSongs();
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const Album& album = i < 6 ? firstAlbum() : secondAlbum();
    const int track = static_cast<int>(i % 6) + 1;
    static const char* titles[] = {"Night Ferry",   "Salt and Rope", "Lamplighter", "Grey Gulls",
                                   "Northern Quay", "Tide Tables",   "Copper Wire", "Slow Engines",
                                   "Radio Static",  "Glass Valves",  "Night Shift", "Last Signal"};
    CatalogueRecording recording;
    recording.id = mbid('d', static_cast<int>(i) + 1);
    // The clean title, where the file's own tag may differ: the first song is tagged "01 - Night
    // Ferry".
    recording.title = titles[i];
    // The same seconds set the length of the generated tone, so file and catalogue agree: 41
    // seconds become 41000 ms.
    recording.lengthMs = static_cast<std::int64_t>(songs[i].seconds * 1000);
    recording.credit = {{album.artist, "", ""}};
    CatalogueRelease release;
    release.id = album.releaseID;
    release.date = album.date;
    release.group = album.group;
    release.track = track;
    release.trackCount = 6;
    recording.releases = {release};
    out.push_back(recording);
  }
  // A live take of the first song, a little longer, on a live album.
  CatalogueRecording live;
  // Number 99 stays clear of the recordings 1 to 12 and of the two albums' ids.
  live.id = mbid('d', 99);
  live.title = roadTwoMatchSong;
  // Four seconds over the album take, 45000 ms against 41000, so the two differ in length as well
  // as in release.
  live.lengthMs = static_cast<std::int64_t>(songs[0].seconds * 1000) + 4000;
  live.credit = {{firstAlbum().artist, "", ""}};
  live.disambiguation = "live";
  CatalogueRelease liveRelease;
  liveRelease.id = mbid('c', 99);
  liveRelease.date = "2016-08-19";
  liveRelease.group = {mbid('b', 99), "Live at the Pier", "Album", {"Live"}, "2016-08-19"};
  liveRelease.track = 3;
  liveRelease.trackCount = 11;
  live.releases = {liveRelease};
  out.push_back(live);
  return out;
}

// Tags the files with mutagen from a table of lines:
// path, title, artist, album, album artist ("-": none), track, cover (0/1).
constexpr const char* kTagScript = R"PY(
import io, sys
import mutagen
from mutagen.id3 import APIC
from mutagen.mp4 import MP4Cover
from mutagen.flac import Picture
from PIL import Image

buffer = io.BytesIO()
Image.new("RGB", (300, 300), (40, 90, 160)).save(buffer, "JPEG")
jpeg = buffer.getvalue()

for line in open(sys.argv[1], encoding="utf-8").read().splitlines():
    path, title, artist, album, album_artist, track, cover = line.split("\t")
    f = mutagen.File(path, easy=True)
    if f.tags is None:
        f.add_tags()
    f["title"] = title
    f["artist"] = artist
    f["album"] = album
    if album_artist != "-":
        f["albumartist"] = album_artist
    if track != "0":
        f["tracknumber"] = track
    f.save()
    if cover == "1":
        f = mutagen.File(path)
        if path.endswith(".mp3"):
            f.tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="", data=jpeg))
        elif path.endswith(".m4a"):
            f.tags["covr"] = [MP4Cover(jpeg, imageformat=MP4Cover.FORMAT_JPEG)]
        else:
            p = Picture()
            p.type = 3
            p.mime = "image/jpeg"
            p.width = p.height = 300
            p.depth = 24
            p.data = jpeg
            f.add_picture(p)
        f.save()
)PY";

}  // namespace

const std::vector<RoadSong>& roadSongs() {
  // Keep the first album's six songs ahead of the second's, each in track order. An album artist
  // of "" writes an empty tag, while "-" writes none at all; track 0 likewise leaves the number
  // out.
  static const std::vector<RoadSong> songs = {
      {"01 night ferry.mp3", "01 - Night Ferry", "The Lanterns", roadFirstAlbum, "", 1, true, 41},
      {"Salt and Rope.m4a", "Salt and Rope", "The Lanterns", roadFirstAlbum, "-", 2, true, 47},
      {"lamplighter.flac", "Lamplighter", "The Lanterns", roadFirstAlbum, "", 3, false, 53},
      {"04 Grey Gulls.mp3", "Grey Gulls", "The Lanterns", roadFirstAlbum, "-", 4, false, 38},
      {"northern quay.m4a", "Northern Quay", "The Lanterns", roadFirstAlbum, "", 5, false, 44},
      {"06 Tide Tables.flac", "Tide Tables", "The Lanterns", roadFirstAlbum, "-", 6, true, 50},
      {"copper wire.mp3", "Copper Wire", "Mira Solen", roadSecondAlbum, "", 1, true, 36},
      {"02 Slow Engines.m4a", "Slow Engines", "Mira Solen", roadSecondAlbum, "-", 2, false, 57},
      {"radio static.flac", "Radio Static", "Mira Solen", roadSecondAlbum, "", 3, true, 42},
      {"Glass Valves.mp3", "Glass Valves", "Mira Solen", roadSecondAlbum, "-", 4, false, 48},
      {"05 night shift.m4a", "Night Shift", "Mira Solen", roadSecondAlbum, "", 0, false, 39},
      {"last signal.flac", "Last Signal", "Mira Solen", roadSecondAlbum, "-", 6, false, 55},
  };
  return songs;
}

const MusicBrainzCatalogue& roadCatalogue() {
  static const MusicBrainzCatalogue catalogue(recordings());
  return catalogue;
}

std::vector<std::string> writeRoadSongs(const std::string& folder) {
  std::vector<std::string> paths;
  const std::string table = folder + "/.tags.tsv";
  {
    // The inner block closes the stream, so the whole table is on disk before Python opens it.
    std::ofstream lines(table);
    for (const RoadSong& song : roadSongs()) {
      const std::string path = folder + "/" + song.file;
      if (!makeTone(path, song.seconds)) throw std::runtime_error("ffmpeg could not make " + path);
      // Seven fields parted by tabs, just as the script unpacks them; a tab or line break inside a
      // value would break its split.
      lines << path << '\t' << song.title << '\t' << song.artist << '\t' << song.album << '\t'
            << song.albumArtist << '\t' << song.track << '\t' << (song.cover ? 1 : 0) << '\n';
      paths.push_back(path);
    }
  }
  const std::string script = folder + "/.tag.py";
  // The temporary stream closes at the end of this statement, which flushes the script before it
  // is run.
  std::ofstream(script) << kTagScript;
  std::string output;
  if (runProgram({"/usr/bin/python3", script, table}, &output) != 0)
    throw std::runtime_error("mutagen could not tag the songs: " + output);
  // Both helper files lie in the songs' own folder, so they are removed to leave only the songs
  // there.
  std::remove(script.c_str());
  std::remove(table.c_str());
  return paths;
}

}  // namespace orv::test
