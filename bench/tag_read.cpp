// Reading the tags of 2,000 small MP3 files through FileTagEngine::read
// against a bare TagLib FileRef loop over the same files (title, artist,
// album, year and track read through the generic tag). The files, each with
// a small cover, are made at run time in a private folder under $TMPDIR (or
// /tmp); the ratio of the two mean times is printed at the end.
// Target: at most 1.5.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "testlib/temp_dir.h"

namespace {

// Times two ways of reading tags over one shared set of identical files. makeCorpus tags a single
// source and copies it, filling gFiles; each benchmark then walks that whole list per pass and
// records the pass in its own Timing. main must build the files before the run, compare the
// timings after it and delete the folder last.
constexpr int kFiles = 2000;

orv::bench::Timing gEngine, gBare;

std::string gFolder;
std::vector<std::string> gFiles;

// Returns false if the folder or either ffmpeg run fails, and main then stops before measuring. A
// failed copy throws instead, as copy_file is called without an error code.
bool makeCorpus() {
  gFolder = orv::bench::makePrivateFolder("orv-bench-tags");
  if (gFolder.empty()) return false;
  const std::string source = gFolder + "/source.mp3";
  const std::string cover = gFolder + "/cover.jpg";
  if (orv::test::runProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=1", "-ac", "1", "-ar", "22050", "-b:a",
                             "32k", source}) != 0 ||
      orv::test::runProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=96x96", "-frames:v", "1", cover}) != 0) {
    return false;
  }
  std::ifstream in(cover, std::ios::binary);
  // The empty braces stand for the end-of-stream iterator, so the vector takes every byte of the
  // cover.
  std::vector<std::uint8_t> jpeg((std::istreambuf_iterator<char>(in)), {});
  orv::TagSet tags;
  tags.title = "A Song Title";
  tags.artist = "An Artist";
  tags.album = "An Album";
  tags.albumArtist = "An Artist";
  tags.genre = "Rock";
  tags.releaseDate = "1999-05-12";
  tags.trackNumber = 3;
  tags.trackTotal = 12;
  tags.artworks = {orv::Artwork(orv::Bytes(jpeg), orv::Artwork::PictureType::frontCover)};
  // Tags are written before copying, so one write serves all 2,000 copies and both readers meet
  // the same bytes.
  orv::FileTagEngine().write(tags, source);
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = gFolder + "/song-" + std::to_string(i) + ".mp3";
    std::filesystem::copy_file(source, path);
    gFiles.push_back(path);
  }
  return true;
}

void BM_FileTagEngineRead(benchmark::State& state) {
  // Built once outside the loop, so the engine's construction is not timed.
  const orv::FileTagEngine engine;
  for (auto _ : state) {
    // One timed call spans the whole list, as in the bare loop, so the two means compare directly
    // without dividing by the file count.
    gEngine.time([&] {
      for (const std::string& path : gFiles) {
        orv::TagSet tags = engine.read(path);
        benchmark::DoNotOptimize(tags);
      }
    });
  }
}

void BM_BareTagLibFileRef(benchmark::State& state) {
  for (auto _ : state) {
    gBare.time([&] {
      for (const std::string& path : gFiles) {
        // With its default arguments FileRef reads the audio properties too, so that work is part
        // of the baseline.
        TagLib::FileRef ref(path.c_str());
        if (TagLib::Tag* tag = ref.tag()) {
          // Passing true asks for UTF-8; the conversion to std::string counts in the baseline.
          std::string title = tag->title().to8Bit(true);
          std::string artist = tag->artist().to8Bit(true);
          std::string album = tag->album().to8Bit(true);
          unsigned year = tag->year();
          unsigned track = tag->track();
          benchmark::DoNotOptimize(title);
          benchmark::DoNotOptimize(artist);
          benchmark::DoNotOptimize(album);
          benchmark::DoNotOptimize(year);
          benchmark::DoNotOptimize(track);
        }
      }
    });
  }
}

BENCHMARK(BM_BareTagLibFileRef)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FileTagEngineRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (!makeCorpus()) {
    std::fprintf(stderr, "could not make the MP3 files (is ffmpeg installed?)\n");
    return 1;
  }
  // Needs the folder name set by makeCorpus and must precede the reads. Lying inside gFolder, the
  // cache goes with the final remove_all.
  orv::ArtworkSpill::setCacheFolder(gFolder + "/cache");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orv::bench::printRatio("FileTagEngine::read / bare TagLib FileRef", gEngine, gBare, 1.5);
  // With an error code remove_all does not throw on a file system error, so a failed clean-up
  // leaves the exit status at 0.
  std::error_code ignored;
  std::filesystem::remove_all(gFolder, ignored);
  return 0;
}
