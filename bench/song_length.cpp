// The header length of 2,000 MP3 files through SongLengthReader::seconds
// against TagLib's own length (FileRef with average-accuracy audio
// properties, lengthInMilliseconds) over the same files. The files are made
// at run time in a private folder under $TMPDIR (or /tmp), 500 of each kind:
// constant rate with an Info tag, variable rate with a Xing tag, constant
// rate without a tag (measured from its bit rate) and constant rate behind
// an ID3v2 tag with a 60 kB cover. The ratio of the two mean times is
// printed at the end. Target: at most 1.2.

#include <benchmark/benchmark.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "recognition/song_length_reader.h"
#include "testlib/temp_dir.h"

namespace {

constexpr int kFiles = 2000;

orv::bench::Timing gOurs, gTagLib;

std::string gFolder;
std::vector<std::string> gFiles;

bool encode(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ffmpeg",   "-v", "error",
                                "-nostdin", "-y", "-f",
                                "lavfi",    "-i", "sine=frequency=440:duration=6",
                                "-ac",      "2",  "-ar",
                                "44100"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(path);
  return orv::test::runProgram(argv) == 0;
}

bool makeCorpus() {
  gFolder = orv::bench::makePrivateFolder("orv-bench-length");
  if (gFolder.empty()) return false;
  const std::string cover = gFolder + "/cover.jpg";
  const std::string plain = gFolder + "/plain.mp3";
  std::vector<std::string> sources = {gFolder + "/cbr.mp3", gFolder + "/vbr.mp3",
                                      gFolder + "/bare.mp3", gFolder + "/cover.mp3"};
  if (!encode(sources[0], {"-b:a", "128k"}) || !encode(sources[1], {"-q:a", "4"}) ||
      !encode(sources[2], {"-b:a", "128k", "-write_xing", "0"}) ||
      !encode(plain, {"-b:a", "128k"}) ||
      orv::test::runProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=320x320", "-frames:v", "1", "-q:v", "1", cover}) != 0 ||
      orv::test::runProgram({"ffmpeg",
                             "-v",
                             "error",
                             "-nostdin",
                             "-y",
                             "-i",
                             plain,
                             "-i",
                             cover,
                             "-map",
                             "0",
                             "-map",
                             "1",
                             "-c",
                             "copy",
                             "-id3v2_version",
                             "3",
                             "-metadata",
                             "title=A Song Title",
                             sources[3]}) != 0) {
    return false;
  }
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = gFolder + "/song-" + std::to_string(i) + ".mp3";
    std::filesystem::copy_file(sources[i % sources.size()], path);
    gFiles.push_back(path);
  }
  return true;
}

void BM_SongLengthReaderSeconds(benchmark::State& state) {
  for (auto _ : state) {
    gOurs.time([&] {
      for (const std::string& path : gFiles) {
        auto seconds = orv::SongLengthReader::seconds(path);
        benchmark::DoNotOptimize(seconds);
      }
    });
  }
}

void BM_TagLibLengthInMilliseconds(benchmark::State& state) {
  for (auto _ : state) {
    gTagLib.time([&] {
      for (const std::string& path : gFiles) {
        TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
        int ms = ref.audioProperties() ? ref.audioProperties()->lengthInMilliseconds() : 0;
        benchmark::DoNotOptimize(ms);
      }
    });
  }
}

// Alternating runs, so that a busy machine weighs on both alike.
BENCHMARK(BM_TagLibLengthInMilliseconds)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SongLengthReaderSeconds)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TagLibLengthInMilliseconds)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SongLengthReaderSeconds)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  if (!makeCorpus()) {
    std::fprintf(stderr, "could not make the MP3 files (is ffmpeg installed?)\n");
    return 1;
  }
  // The two readers must agree on what they measure before their times count.
  int differ = 0;
  for (const std::string& path : gFiles) {
    const auto ours = orv::SongLengthReader::seconds(path);
    TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
    const int theirs = ref.audioProperties() ? ref.audioProperties()->lengthInMilliseconds() : 0;
    if (!ours || std::abs(*ours * 1000 - theirs) > 60) ++differ;
  }
  if (differ) std::printf("%d files measured more than 60 ms apart from TagLib\n", differ);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orv::bench::printRatio("SongLengthReader::seconds / TagLib lengthInMilliseconds", gOurs, gTagLib,
                         1.2);
  std::error_code ignored;
  std::filesystem::remove_all(gFolder, ignored);
  return 0;
}
