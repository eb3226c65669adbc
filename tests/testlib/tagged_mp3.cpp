/*
 * Tagged test tracks are made in two stages: ffmpeg encodes one silent clip, then a Python script
 * held here as a raw string copies that clip to each requested path and writes the frames with
 * mutagen. The two sides meet in a tab-separated listing in the work folder, so a single Python
 * process serves the whole batch. Both tools run through runProgram, and a nonzero status from
 * either becomes false.
 */
#include "testlib/tagged_mp3.h"

#include <filesystem>

#include "testlib/temp_dir.h"

namespace orv::test {
namespace {

// Reads "path<TAB>cover<TAB>FRAME=value<TAB>..." lines and tags copies of the
// silent MP3 given as the first argument.
constexpr const char* kTagger = R"PY(
import base64, os, shutil, sys
from mutagen.id3 import ID3, APIC, Frames
png = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC")
base, listing = sys.argv[1], sys.argv[2]
with open(listing, encoding="utf-8") as f:
    for line in f.read().split("\n"):
        if not line:
            continue
        fields = line.split("\t")
        path, cover = fields[0], fields[1] == "1"
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(base, path)
        tags = ID3()
        for item in fields[2:]:
            frame, value = item.split("=", 1)
            tags.add(Frames[frame](encoding=3, text=[value]))
        if cover:
            tags.add(APIC(encoding=3, mime="image/png", type=3, desc="", data=png))
        tags.save(path, v2_version=3)
)PY";

}  // namespace

bool makeTaggedMp3s(const std::string& workFolder, const std::vector<TaggedMp3>& files) {
  std::filesystem::create_directories(workFolder);
  const std::string base = workFolder + "/silent-base.mp3";
  // A base left by an earlier call with the same folder is used again without encoding. The output
  // options keep ID3v2 tags and metadata out of it, so the tags of a copy come from the script.
  if (!std::filesystem::exists(base) && runProgram({"ffmpeg",
                                                    "-v",
                                                    "error",
                                                    "-nostdin",
                                                    "-y",
                                                    "-f",
                                                    "lavfi",
                                                    "-i",
                                                    "anullsrc=r=22050:cl=mono",
                                                    "-t",
                                                    "0.3",
                                                    "-c:a",
                                                    "libmp3lame",
                                                    "-b:a",
                                                    "32k",
                                                    "-write_xing",
                                                    "0",
                                                    "-id3v2_version",
                                                    "0",
                                                    "-map_metadata",
                                                    "-1",
                                                    base}) != 0) {
    return false;
  }
  std::string listing;
  // A path /w/a.mp3 with a cover and TIT2 "Song" becomes "/w/a.mp3<TAB>1<TAB>TIT2=Song". Nothing
  // is escaped, so paths and values must hold no tab or line feed; a value may hold "=", since the
  // script splits at the first one. A path needs a folder part, because the script creates its
  // dirname.
  for (const TaggedMp3& file : files) {
    listing += file.path;
    listing += file.frontCover ? "\t1" : "\t0";
    for (const auto& [frame, value] : file.frames) listing += "\t" + frame + "=" + value;
    listing += "\n";
  }
  const std::string listingPath = workFolder + "/tagging-listing.tsv";
  const std::string scriptPath = workFolder + "/tagger.py";
  writeFile(listingPath, listing);
  writeFile(scriptPath, std::string(kTagger));
  // An exception in the script, such as for an unknown frame name, ends Python with a nonzero
  // status; copies written before it stay on disk.
  return runProgram({"/usr/bin/python3", scriptPath, base, listingPath}) == 0;
}

}  // namespace orv::test
