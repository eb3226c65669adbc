// Hostile catalogue files against the catalogue client's memory limits: the
// peak resident memory of one search whose artist file is
//   - the file of 39 KB holding 44.7 million name rows of four empty texts
//     (tests/fixtures/catalogue/name-rows-bomb.xz: over 5 GiB as rows, as it
//     was once read);
//   - 256 MiB of song lines of thirteen empty fields (about twenty times the
//     text as rows);
//   - an artist spread over 4,096 part files of 20,000 song rows each;
// and of three searches of three such song-line files at once. Goal: every
// one refused with the catalogue's problem text, under 300 MB at its peak.
// Also the time to refuse the first file.
//
// The files are served from memory: the source holds their packed bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "catalogue/lookup_files_client.h"
#include "catalogue/lookup_keys.h"
#include "support/orvellion_error.h"
#include "testlib/catalogue_folder.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace {

using namespace orv;

// Named files, and one set of bytes for every part file of one artist.
class MemorySource final : public LookupFileFetching {
 public:
  std::map<std::string, Bytes> files;
  std::string partsOf;  // the artist file whose part files all hold `part`
  Bytes part;

  std::optional<Bytes> fileData(const std::string& name) override {
    if (auto found = files.find(name); found != files.end()) return found->second;
    if (!partsOf.empty() && name.starts_with(partsOf + "-")) return part;
    return std::nullopt;
  }
};

std::string artistFile(const std::string& artist) {
  return LookupKeys::artistFile(LookupKeys::fullNameKey(artist));
}

Bytes bytesOf(const std::vector<std::uint8_t>& packed) {
  return Bytes(std::vector<std::uint8_t>(packed));
}

std::shared_ptr<MemorySource> gSource;

void prepare() {
  gSource = std::make_shared<MemorySource>();
  gSource->files[artistFile("Name Rows")] =
      bytesOf(test::readFile(test::fixture("catalogue/name-rows-bomb.xz")));
  const Bytes songLines =
      bytesOf(test::xzCompressedCopies("S" + std::string(12, '\t') + "\n", (256u << 20) / 14));
  for (const char* artist : {"Song Lines", "Song Lines 2", "Song Lines 3"}) {
    gSource->files[artistFile(artist)] = songLines;
  }
  const std::string key = LookupKeys::fullNameKey("Many Parts");
  gSource->files[artistFile("Many Parts")] = bytesOf(test::xzCompressed("X\t" + key + "\t4096\n"));
  gSource->partsOf = artistFile("Many Parts");
  gSource->part = bytesOf(test::xzCompressedCopies(
      "S\t" + key + "\tsommarnatt\trg-1\t1-03\t215\t4\t0\t1\t0\t2019\tSommarnatt\tMany Parts\n",
      20'000));
}

// The problem a search for a song of the artist ends with.
std::string problemOfSearch(LookupFilesClient& client, const std::string& artist) {
  try {
    client.albumReleaseGroups("lookup:artist:" + LookupKeys::fullNameKey(artist));
    client.searchRecordings("Sommarnatt", artist, 25);
  } catch (const OrvellionError& e) {
    return e.text();
  }
  return "no problem";
}

void BM_RefuseTheNameRowsFile(benchmark::State& state) {
  for (auto _ : state) {
    LookupFilesClient client(gSource);
    if (problemOfSearch(client, "Name Rows") == "no problem") {
      state.SkipWithError("the file was read");
    }
  }
}
BENCHMARK(BM_RefuseTheNameRowsFile)->Iterations(3)->Unit(benchmark::kMillisecond);

void report(const char* what, const std::vector<std::string>& artists) {
  bench::resetPeakResident();
  const long before = bench::peakResidentKiB();
  std::vector<std::string> problems(artists.size());
  {
    LookupFilesClient client(gSource);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < artists.size(); ++i) {
      threads.emplace_back([&, i] { problems[i] = problemOfSearch(client, artists[i]); });
    }
    for (auto& thread : threads) thread.join();
  }
  std::printf("peak resident memory, %s: %ld MiB (%ld MiB before; target: under 300 MB)\n", what,
              bench::peakResidentKiB() / 1024, before / 1024);
  for (const std::string& problem : problems) std::printf("  %s\n", problem.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  report("the 39 KB file of 44.7 million name rows", {"Name Rows"});
  report("256 MiB of empty song lines", {"Song Lines"});
  report("an artist in 4,096 parts of 20,000 song rows", {"Many Parts"});
  report("three files of empty song lines at once", {"Song Lines", "Song Lines 2", "Song Lines 3"});
  return 0;
}
