#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orv::test {

// One MP3 file to make: its path and the ID3v2.3 text frames to write
// ("TIT2", "TPE1", "TALB", "TPE2", "TPOS", "TCMP", ...), with or without a
// small front cover.
struct TaggedMp3 {
  std::string path;
  std::vector<std::pair<std::string, std::string>> frames;
  bool frontCover = false;
};

// Makes one short silent MP3 with ffmpeg and writes a tagged copy of it for
// each entry with python3-mutagen (folders are created). False when a tool
// is missing or fails.
bool makeTaggedMp3s(const std::string& workFolder, const std::vector<TaggedMp3>& files);

}  // namespace orv::test
