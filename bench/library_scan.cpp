// The library scan over 10,000 small MP3 files in nested folders (100 artists,
// 10 albums each, 10 songs per album; about 3 % of the files need repair),
// against a bare loop that only opens each of the same files with TagLib.
// Prints files per second for both, their ratio (target: the scan at most
// 1.3 times the bare loop's time per file), and the peak resident memory of a
// scan over 2,000 and over 10,000 files, which should stay flat.
//
// The files are made at run time in a private folder under $TMPDIR (or /tmp):
// one silent MP3 from ffmpeg, copied and tagged with TagLib.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "library/library_scanner.h"
#include "tagging/file_tag_engine.h"
#include "testlib/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The fastest pass of each loop: the least disturbed by other work on the
// machine.
struct Timing {
  double best = 0;  // seconds per file
  void note(double seconds, std::int64_t files) {
    if (files <= 0) return;
    const double perFile = seconds / static_cast<double>(files);
    if (best == 0 || perFile < best) best = perFile;
  }
};
Timing gScan, gBare;

std::string gFolder;
std::string gSmall;  // 2,000 files
std::string gLarge;  // 10,000 files
std::vector<std::string> gLargeFiles;
std::int64_t gNeedingExpected = 0;

// A 64 by 64 PNG made by ffmpeg: a real, small front cover.
TagLib::ByteVector makeCover() {
  const std::string path = gFolder + "/cover.png";
  if (orv::test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                             "color=c=teal:s=64x64", "-frames:v", "1", "-y", path}) != 0) {
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Makes `artists` x 10 x 10 files under `root`; every 33rd file needs repair
// (alternately a placeholder title and no cover).
std::int64_t makeTree(const std::string& root, int artists, const std::string& silent,
                      const TagLib::ByteVector& cover, std::vector<std::string>* paths) {
  std::int64_t needing = 0;
  int index = 0;
  for (int a = 0; a < artists; ++a) {
    for (int b = 0; b < 10; ++b) {
      const std::string folder =
          root + "/Artist " + std::to_string(a) + "/Album " + std::to_string(b);
      fs::create_directories(folder);
      for (int t = 1; t <= 10; ++t, ++index) {
        const std::string path = folder + "/" + std::to_string(t) + " Song.mp3";
        fs::copy_file(silent, path, fs::copy_options::overwrite_existing);
        TagLib::MPEG::File file(path.c_str(), false);
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        const bool broken = index % 33 == 0;
        const bool placeholder = broken && (index / 33) % 2 == 0;
        tag->setTitle(placeholder
                          ? TagLib::String("Track " + std::to_string(t))
                          : TagLib::String("Song " + std::to_string(index), TagLib::String::UTF8));
        tag->setArtist(TagLib::String("Artist " + std::to_string(a), TagLib::String::UTF8));
        tag->setAlbum(TagLib::String("Album " + std::to_string(b), TagLib::String::UTF8));
        tag->setTrack(static_cast<unsigned>(t));
        if (!(broken && !placeholder)) {
          auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
          picture->setMimeType("image/png");
          picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
          picture->setPicture(cover);
          tag->addFrame(picture);
        }
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3)) {
          throw std::runtime_error("TagLib could not save " + path);
        }
        if (broken) ++needing;
        if (paths) paths->push_back(path);
      }
    }
  }
  return needing;
}

bool prepare() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/orv-bench-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return false;
  gFolder = buffer.data();
  const std::string silent = gFolder + "/silent.mp3";
  if (orv::test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                             "anullsrc=r=44100:cl=stereo", "-t", "1", "-b:a", "64k", "-y",
                             silent}) != 0) {
    return false;
  }
  const TagLib::ByteVector cover = makeCover();
  if (cover.isEmpty()) return false;
  gSmall = gFolder + "/small";
  gLarge = gFolder + "/large";
  makeTree(gSmall, 20, silent, cover, nullptr);
  gNeedingExpected = makeTree(gLarge, 100, silent, cover, &gLargeFiles);
  return true;
}

void BM_BareTagLibOpen(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : gLargeFiles) {
      TagLib::FileRef file(path.c_str());
      benchmark::DoNotOptimize(file.tag());
    }
    gBare.note(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
               static_cast<std::int64_t>(gLargeFiles.size()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(gLargeFiles.size()));
}

void BM_LibraryScan(benchmark::State& state) {
  const orv::LibraryScanner scanner(std::make_shared<orv::FileTagEngine>());
  orv::LibraryScanner::Summary summary;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const orv::LibraryScanner::Result result = scanner.scan(gLarge, {});
    gScan.note(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
               result.summary.scanned);
    summary = result.summary;
  }
  if (summary.scanned != static_cast<std::int64_t>(gLargeFiles.size()) ||
      summary.needing != gNeedingExpected || summary.unreadable != 0) {
    state.SkipWithError("the scan did not find what the folder holds");
  }
  state.SetItemsProcessed(state.iterations() * summary.scanned);
  state.counters["needing"] = static_cast<double>(summary.needing);
}

// The tag engine's reads alone, over the same list of files: what the scan
// adds on top of them is the walk and the rules.
void BM_TagEngineReads(benchmark::State& state) {
  const orv::FileTagEngine engine;
  for (auto _ : state) {
    for (const std::string& path : gLargeFiles) benchmark::DoNotOptimize(engine.read(path));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(gLargeFiles.size()));
}

// The scan with a tag engine that answers at once with a typical tag set:
// the walk and the rules alone.
class FixedTagEngine : public orv::TagEngine {
 public:
  explicit FixedTagEngine(orv::TagSet tags) : tags_(std::move(tags)) {}
  orv::TagSet read(const std::string&) const override { return tags_; }
  void write(const orv::TagSet&, const std::string&) const override {}

 private:
  orv::TagSet tags_;
};

void BM_WalkAndRules(benchmark::State& state) {
  const orv::TagSet typical = orv::FileTagEngine().read(gLargeFiles.at(1));
  const orv::LibraryScanner scanner(std::make_shared<FixedTagEngine>(typical));
  std::int64_t scanned = 0;
  for (auto _ : state) scanned = scanner.scan(gLarge, {}).summary.scanned;
  state.SetItemsProcessed(state.iterations() * scanned);
}

BENCHMARK(BM_BareTagLibOpen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TagEngineReads)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WalkAndRules)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LibraryScan)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Runs first, in a fresh process: the scan of 2,000 files, then of 10,000,
// each after resetting the peak counter. Flat memory means equal peaks.
std::string measurePeakMemory() {
  const orv::LibraryScanner scanner(std::make_shared<orv::FileTagEngine>());
  std::string report;
  char line[200];
  std::snprintf(line, sizeof line, "resident memory before the scans: %ld KiB\n",
                orv::bench::peakResidentKiB());
  report += line;
  for (const auto& [label, folder] : {std::pair{"2,000", gSmall}, std::pair{"10,000", gLarge}}) {
    if (!orv::bench::resetPeakResident()) return "peak RSS: cannot reset the peak counter\n";
    const orv::LibraryScanner::Result result = scanner.scan(folder, {});
    std::snprintf(line, sizeof line,
                  "peak RSS over a scan of %s files (%lld on the worklist): %ld KiB\n", label,
                  static_cast<long long>(result.summary.needing), orv::bench::peakResidentKiB());
    report += line;
  }
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  if (!prepare()) {
    std::fprintf(stderr, "could not make the files (ffmpeg and TagLib are needed)\n");
    return 1;
  }
  orv::bench::resetPeakResident();
  const std::string memory = measurePeakMemory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gBare.best > 0 && gScan.best > 0) {
    std::printf("best passes: bare TagLib open %.0f files/s; scan %.0f files/s\n", 1 / gBare.best,
                1 / gScan.best);
    std::printf("scan/bare time per file: %.2f (target: at most 1.30)\n", gScan.best / gBare.best);
  }
  std::printf("%s", memory.c_str());
  std::error_code error;
  fs::remove_all(gFolder, error);
  return 0;
}
