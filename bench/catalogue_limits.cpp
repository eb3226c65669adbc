// Hostile catalogue files against the catalogue client's memory limits: the
// peak resident memory of one search whose artist file is
//   - the file of 39 KB holding 44.7 million name rows of four empty texts
//     (tests/fixtures/catalogue/name-rows-bomb.xz: over 5 GiB as rows, as it
//     was once read);
//   - 256 MiB of song lines of thirteen empty fields (about twenty times the
//     text as rows);
//   - an artist spread over 4,096 part files of 20,000 song rows each;
//   - the file of 5 KB holding one line of "N" and 2^25 tabs
//     (tests/fixtures/catalogue/many-fields-line.xz: 33.5 million fields,
//     once split before its field count was looked at), and an artist whose
//     4,096 part files are each that file;
//   - one line of "N" and 2^24 tabs, short enough to be read and skipped;
//   - one line, a little shorter than a file's rows may take, whose list
//     holds millions of items: lengths of a song, genres of an album, song
//     places of an album (once all made before the row was counted);
// and of three searches of three such song-line files at once. Goal: every
// one refused with the catalogue's problem text (the line of 2^24 tabs read
// as no row), under 300 MB at its peak. Also the time to refuse the first
// file, and to read the line of 2^24 tabs.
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
  // Artist file -> the bytes every one of its part files holds.
  std::map<std::string, Bytes> parts;

  std::optional<Bytes> fileData(const std::string& name) override {
    if (auto found = files.find(name); found != files.end()) return found->second;
    if (auto found = parts.find(name.substr(0, name.find('-'))); found != parts.end()) {
      return found->second;
    }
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
  const auto splitInto4096 = [](const std::string& artist, Bytes part) {
    const std::string key = LookupKeys::fullNameKey(artist);
    gSource->files[artistFile(artist)] = bytesOf(test::xzCompressed("X\t" + key + "\t4096\n"));
    gSource->parts[artistFile(artist)] = std::move(part);
  };
  splitInto4096("Many Parts",
                bytesOf(test::xzCompressedCopies(
                    "S\t" + LookupKeys::fullNameKey("Many Parts") +
                        "\tsommarnatt\trg-1\t1-03\t215\t4\t0\t1\t0\t2019\tSommarnatt\tMany Parts\n",
                    20'000)));
  const Bytes manyFields = bytesOf(test::readFile(test::fixture("catalogue/many-fields-line.xz")));
  gSource->files[artistFile("Many Fields")] = manyFields;
  splitInto4096("Many Field Parts", manyFields);

  // Lines a little shorter than a file's rows may take, each made of
  // `count` copies of `item` between `head` and `tail`.
  const auto oneLine = [](const std::string& head, const std::string& item, std::size_t count,
                          const std::string& tail) {
    std::vector<std::uint8_t> bytes = test::xzCompressed(head);
    for (const auto& stream : {test::xzCompressedCopies(item, count), test::xzCompressed(tail)}) {
      bytes.insert(bytes.end(), stream.begin(), stream.end());  // streams read as one text
    }
    return bytesOf(bytes);
  };
  const std::size_t length = (32u << 20) - 4096;
  gSource->files[artistFile("Half Fields")] = oneLine("N", "\t", 1u << 24, "\n");
  gSource->files[artistFile("Many Lengths")] =
      oneLine("S\tmany lengths\tsommarnatt\trg-1\t\t", "1|", length / 2,
              "\t4\t0\t1\t0\t2019\tSommarnatt\tMany Lengths\n");
  gSource->files[artistFile("Many Genres")] =
      oneLine("A\trg-1\tNordljus\tMany Genres\t\t2019\tA" + std::string(11, '\t') + "\t", "a|",
              length / 2, "\t\n");
  gSource->files[artistFile("Many Places")] =
      oneLine("G\trg-1\tNordljus\tMany Places\t\t2019\t\tA" + std::string(11, '\t') + "\t\t\t\t",
              "a\x1F\x1F"
              "1\x1F"
              "1\x1F"
              "1\x1F"
              "1\x1F"
              "1\x1E",
              length / 13, "\n");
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

void BM_ReadTheLineOf16MillionFields(benchmark::State& state) {
  for (auto _ : state) {
    LookupFilesClient client(gSource);
    if (problemOfSearch(client, "Half Fields") != "no problem") {
      state.SkipWithError("the file was refused");
    }
  }
}
BENCHMARK(BM_ReadTheLineOf16MillionFields)->Iterations(3)->Unit(benchmark::kMillisecond);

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
  report("the 5 KB file of one line of 2^25 tabs", {"Many Fields"});
  report("an artist in 4,096 parts of one line of 2^25 tabs", {"Many Field Parts"});
  report("one line of 2^24 tabs", {"Half Fields"});
  report("one song line of 16.8 million lengths", {"Many Lengths"});
  report("one album line of 16.8 million genres", {"Many Genres"});
  report("one album line of 2.6 million song places", {"Many Places"});
  return 0;
}
