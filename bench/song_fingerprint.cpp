// The added cost per song of hearing it on Linux: decoding its first 120
// seconds and computing their Chromaprint fingerprint (SongFingerprint::of),
// for a four-minute stereo 44.1 kHz song as MP3 (192 kbit/s), FLAC and M4A
// (AAC). The look-up itself is a web request and is not measured. Goal: under
// 150 ms of CPU time per song in a Release build.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "recognition/song_fingerprint.h"
#include "testlib/temp_dir.h"

namespace {

std::string gFolder;

std::string song(const std::string& extension) {
  const std::string path = gFolder + "/song." + extension;
  if (std::filesystem::exists(path)) return path;
  // A changing tune, so the decoder and the fingerprinter see real work.
  const std::string expression =
      "0.5*sin(2*PI*t*220*pow(2\\,mod(floor(t*4)*5\\,12)/12))+0.2*sin(2*PI*t*110)";
  std::vector<std::string> argv{
      "ffmpeg",   "-v", "error",
      "-nostdin", "-y", "-f",
      "lavfi",    "-i", "aevalsrc=" + expression + "|" + expression + ":s=44100:d=240"};
  if (extension == "mp3") argv.insert(argv.end(), {"-c:a", "libmp3lame", "-b:a", "192k"});
  if (extension == "m4a") argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "192k"});
  argv.push_back(path);
  if (orv::test::runProgram(argv) != 0) return {};
  return path;
}

void fingerprint(benchmark::State& state, const std::string& extension) {
  if (gFolder.empty()) gFolder = orv::bench::makePrivateFolder("orv-bench-fingerprint");
  const std::string path = song(extension);
  if (path.empty()) {
    state.SkipWithError("ffmpeg could not make the song");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(orv::SongFingerprint::of(path));
  }
}

BENCHMARK_CAPTURE(fingerprint, mp3, std::string("mp3"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fingerprint, flac, std::string("flac"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fingerprint, m4a, std::string("m4a"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
