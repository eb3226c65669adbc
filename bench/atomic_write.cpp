// One safe write of an 8 MB MP3 (hash, copy, tag edit, attributes, flush,
// re-check, rename, folder flush) against the bare cost of the same file
// being copied, flushed and renamed into place (folder flushed too). The MP3
// is made with ffmpeg at run time in a private folder under $TMPDIR (or /tmp);
// the ratio of the two mean times is printed at the end. Target: at most 1.5.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "safety/atomic_writer.h"
#include "testlib/temp_dir.h"

namespace {

// Per-run times in seconds of the two ways of writing, taken alternately so
// that a busy machine weighs on both alike.
std::vector<double> gAtomic, gBare;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

std::string gFolder;  // private folder of this run
std::string gSource;  // the 8 MB MP3

void setTitle(const std::string& path, const char* title) {
  TagLib::MPEG::File file(path.c_str());
  file.ID3v2Tag(true)->setTitle(title);
  if (!file.save()) throw std::runtime_error("TagLib could not save " + path);
}

bool prepare() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/orv-bench-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return false;
  gFolder = buffer.data();
  gSource = gFolder + "/source.mp3";
  // 205 s of 320 kbit/s MP3 is about 8.2 MB.
  if (orv::test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=205", "-b:a", "320k", "-metadata",
                             "title=Title A", "-y", gSource}) != 0) {
    return false;
  }
  setTitle(gSource, "Title A");  // the tag gets room to be rewritten in place
  return std::filesystem::file_size(gSource) >= 8'000'000;
}

void flushPath(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) throw std::runtime_error("flush failed for " + path);
  close(fd);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bare cost: copy, flush the copy, rename it into place, flush the folder.
void bareWrite(const std::string& target, const std::string& temp) {
  std::filesystem::copy_file(target, temp, std::filesystem::copy_options::overwrite_existing);
  flushPath(temp);
  std::filesystem::rename(temp, target);
  flushPath(gFolder);
}

void BM_AtomicWriteVsBare(benchmark::State& state) {
  const std::string atomicTarget = gFolder + "/song.mp3";
  const std::string bareTarget = gFolder + "/bare.mp3";
  const std::string bareTemp = gFolder + "/.bare.tmp";
  for (const auto& target : {atomicTarget, bareTarget}) {
    std::filesystem::copy_file(gSource, target, std::filesystem::copy_options::overwrite_existing);
  }
  bool flip = false;
  for (auto _ : state) {
    const char* title = (flip = !flip) ? "Title B" : "Title A";
    auto start = std::chrono::steady_clock::now();
    orv::AtomicWriter::write(atomicTarget, true, {}, {},
                             [&](const std::string& temp) { setTitle(temp, title); });
    gAtomic.push_back(secondsSince(start));
    start = std::chrono::steady_clock::now();
    bareWrite(bareTarget, bareTemp);
    gBare.push_back(secondsSince(start));
  }
  state.counters["atomic_ms"] = mean(gAtomic) * 1e3;
  state.counters["bare_ms"] = mean(gBare) * 1e3;
  state.counters["ratio"] = mean(gAtomic) / mean(gBare);
}
BENCHMARK(BM_AtomicWriteVsBare)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!prepare()) {
    std::fprintf(stderr, "could not make the 8 MB MP3 with ffmpeg\n");
    if (!gFolder.empty()) std::filesystem::remove_all(gFolder);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!gBare.empty() && !gAtomic.empty()) {
    std::printf(
        "atomic write: mean %.2f ms, median %.2f ms; bare copy+flush+rename: mean %.2f ms, "
        "median %.2f ms; ratio of means %.2fx, of medians %.2fx (target at most 1.5x)\n",
        mean(gAtomic) * 1e3, median(gAtomic) * 1e3, mean(gBare) * 1e3, median(gBare) * 1e3,
        mean(gAtomic) / mean(gBare), median(gAtomic) / median(gBare));
  }
  std::filesystem::remove_all(gFolder);
  return 0;
}
