// What the check of an MPEG-4 write's audio adds to the write of a large
// M4A, in the two layouts where a save touches the most or the least of the
// audio: "moov" at the end (the boxes of audio stay where they are) and a
// fragmented file whose "moov" comes first (every fragment moves). Each run
// writes a longer title into a fresh copy of the song through the atomic
// writer's hidden copy, as the application does; the check alone (the map
// and digests taken of the song before, the written song checked against
// them, past where it first changed) is timed on the same bytes, and the
// write without the check is the difference. The songs (about 300 MB of ALAC each, made with
// ffmpeg) live in a private folder under /dev/shm (or $TMPDIR, or /tmp), removed at the end.
// Target: the check adds at most a fifth to the write.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "safety/atomic_writer.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "tagging/mp4_audio_check.h"
#include "testlib/temp_dir.h"

namespace {

constexpr int kLoops = 30;  // a minute of noise, 30 times: about 300 MB

struct Layout {
  const char* name;
  std::string source;  // the song as made, never written
  orv::bench::Timing write, check;
};

Layout gMoovLast{"moov at the end", {}, {}, {}};
Layout gFragmented{"fragmented", {}, {}, {}};
std::string gFolder;

std::string privateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base =
      ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
  std::string pattern = base + "/orv-bench-mp4-check-XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

bool ffmpeg(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"ffmpeg", "-v", "error", "-nostdin", "-y"});
  return orv::test::runProgram(arguments) == 0;
}

// Noise, which ALAC hardly shrinks, so that the files are large after a
// short encode; the long songs repeat its packets without encoding again.
bool makeSongs() {
  gFolder = privateFolder();
  if (gFolder.empty()) return false;
  const std::string seed = gFolder + "/seed.m4a";
  gMoovLast.source = gFolder + "/moov-last.m4a";
  gFragmented.source = gFolder + "/fragmented.m4a";
  const std::string loops = std::to_string(kLoops - 1);
  return ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=60:a=0.5:r=44100", "-ac", "2", "-c:a", "alac",
                 "-metadata", "title=Noise", seed}) &&
         ffmpeg(
             {"-stream_loop", loops, "-i", seed, "-map", "0:a", "-c", "copy", gMoovLast.source}) &&
         ffmpeg({"-stream_loop", loops, "-i", seed, "-map", "0:a", "-c", "copy", "-movflags",
                 "+empty_moov", "-frag_duration", "5000000", gFragmented.source});
}

// Where two files first differ: the write learns the same (or a position
// before it) from TagLib's writes, and does not read again the audio before.
std::uint64_t firstDifference(int a, int b) {
  std::vector<char> x(1 << 20), y(1 << 20);
  for (std::uint64_t at = 0;;) {
    const auto n = ::pread(a, x.data(), x.size(), static_cast<off_t>(at));
    const auto m = ::pread(b, y.data(), y.size(), static_cast<off_t>(at));
    const auto both = std::min(n, m);
    for (ssize_t i = 0; i < both; ++i) {
      if (x[i] != y[i]) return at + static_cast<std::uint64_t>(i);
    }
    if (n != m || n <= 0) return at + static_cast<std::uint64_t>(std::max<ssize_t>(both, 0));
    at += static_cast<std::uint64_t>(n);
  }
}

// One run: a fresh copy of the song, written as the application writes it,
// then the check alone on the song as it was and as it is now.
void writeAndCheck(Layout& layout, int run) {
  const std::string song = gFolder + "/song.m4a";
  std::filesystem::copy_file(layout.source, song,
                             std::filesystem::copy_options::overwrite_existing);
  const orv::FileTagEngine engine;
  orv::TagSet tags = engine.read(song);
  tags.title = "A title long enough to make the tags grow, run " + std::to_string(run);
  layout.write.time([&] {
    orv::AtomicWriter::write(song, true, {}, {},
                             [&](const std::string& copy) { engine.write(tags, copy); });
  });
  const int before = ::open(layout.source.c_str(), O_RDONLY | O_CLOEXEC);
  const int after = ::open(song.c_str(), O_RDONLY | O_CLOEXEC);
  const std::uint64_t unchangedFrom = firstDifference(before, after);
  std::optional<bool> kept;
  layout.check.time([&] {
    if (const auto taken = orv::Mp4AudioCheck::take(before)) {
      kept = orv::Mp4AudioCheck::kept(*taken, after, unchangedFrom);
    }
  });
  ::close(before);
  ::close(after);
  if (kept != true) throw std::runtime_error("the check failed a write that kept the audio");
}

void BM_WriteLargeM4A(benchmark::State& state, Layout* layout) {
  int run = 0;
  for (auto _ : state) writeAndCheck(*layout, run++);
  state.counters["write_ms"] = layout->write.mean() * 1e3;
  state.counters["check_ms"] = layout->check.mean() * 1e3;
}
BENCHMARK_CAPTURE(BM_WriteLargeM4A, moov_last, &gMoovLast)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK_CAPTURE(BM_WriteLargeM4A, fragmented, &gFragmented)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

void printShare(const Layout& layout) {
  const double without = layout.write.mean() - layout.check.mean();
  if (layout.write.runs == 0 || without <= 0) return;
  std::printf(
      "%s: write %.0f ms, of which the check %.0f ms: it adds %.3f to the write without it "
      "(target: at most 0.2)\n",
      layout.name, layout.write.mean() * 1e3, layout.check.mean() * 1e3,
      layout.check.mean() / without);
}

}  // namespace

int main(int argc, char** argv) {
  const bool made = makeSongs();
  if (made) {
    orv::ArtworkSpill::setCacheFolder(gFolder + "/cache");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printShare(gMoovLast);
    printShare(gFragmented);
  } else {
    std::fprintf(stderr, "could not make the large M4A files (is ffmpeg installed?)\n");
  }
  std::error_code ignored;
  if (!gFolder.empty()) std::filesystem::remove_all(gFolder, ignored);
  return made ? 0 : 1;
}
