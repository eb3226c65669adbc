// The offline catalogue's recording search over a catalogue of 100,000 songs
// in 200 artist files (50 albums of 10 songs per artist): the time of one
// search when the artist's file must be read, unpacked and parsed (cold) and
// when it is cached (warm; goal: under 5 ms), and the peak resident memory of
// searches over all 200 artists with the client's file cache at its default
// limit and with room for every file: with the default limit it stays
// bounded by the cached files, however many artists are searched.
//
// The catalogue is written at run time, by a child process (so that making it
// leaves no memory behind in this one), to a private folder under $TMPDIR (or
// /tmp); only its artist files are written.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench_support.h"
#include "catalogue/lookup_files_client.h"
#include "catalogue/lookup_folder_source.h"
#include "catalogue/lookup_keys.h"
#include "testlib/catalogue_folder.h"
#include "testlib/temp_dir.h"

namespace {

using namespace orv;

constexpr int kArtists = 200;
constexpr int kAlbums = 50;
constexpr int kSongs = 10;

std::string gFolder;
std::vector<std::string> gArtists;

// 200 artist names whose keys lie in 200 different artist files.
std::vector<std::string> artistNames() {
  const char* first[] = {"Zoë",   "Mira",  "Ada",    "Tomas", "Linnea", "Oskar", "Björn",
                         "Sofía", "Kenji", "Amélie", "Nils",  "Ines",   "Lars",  "Chloé"};
  const char* last[] = {"Vale",   "Nord",   "Brae",  "Fält",  "Lund",     "Åberg", "Moreau",
                        "Tanaka", "Okafor", "Silva", "Quist", "Holm",     "Dahl",  "Sjöberg",
                        "Berg",   "Kowal",  "Ngata", "Roux",  "Ferreira", "Ek"};
  std::vector<std::string> names;
  std::set<std::string> files;
  for (const char* a : first) {
    for (const char* b : last) {
      const std::string name = std::string(a) + " " + b;
      if (files.insert(LookupKeys::artistFile(LookupKeys::fullNameKey(name))).second) {
        names.push_back(name);
      }
      if (static_cast<int>(names.size()) == kArtists) return names;
    }
  }
  return names;
}

std::string songTitle(int album, int song) {
  const char* words[] = {"Sommarnatt", "Fyren", "Vinterljus", "Hamnen", "Ebb",  "Flod",
                         "Norrsken",   "Måsar", "Skärgård",   "Isvak",  "Dröm", "Vind"};
  return std::string(words[song % 12]) + " " + words[(album + song) % 12] + " " +
         std::to_string(album * kSongs + song);
}

void writeCatalogue(const std::string& folder) {
  test::CatalogueFolder catalogue;
  for (const std::string& artist : gArtists) {
    for (int a = 0; a < kAlbums; ++a) {
      const std::string group = LookupKeys::fullNameKey(artist) + "-" + std::to_string(a);
      catalogue.album({.group = group,
                       .title = "Album " + std::to_string(a) + " (Deluxe)",
                       .credit = artist,
                       .date = std::to_string(1990 + a % 30),
                       .flags = "A",
                       .releases = 3});
      for (int s = 0; s < kSongs; ++s) {
        catalogue.song({.artist = artist,
                        .title = songTitle(a, s),
                        .group = group,
                        .position = "1-" + std::to_string(s + 1),
                        .lengths = {180 + s * 7},
                        .releases = 3,
                        .date = std::to_string(1990 + a % 30)});
      }
    }
  }
  for (const auto& [name, text] : catalogue.texts()) {
    if (name.starts_with("a/")) test::writeCatalogueFile(folder, name, test::xzCompressed(text));
  }
}

bool prepare() {
  gFolder = bench::makePrivateFolder("orv-catalogue");
  if (gFolder.empty()) return false;
  gArtists = artistNames();
  if (static_cast<int>(gArtists.size()) != kArtists) return false;
  const pid_t child = fork();
  if (child == 0) {
    writeCatalogue(gFolder);
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The i-th search: an artist and one of its titles.
std::pair<std::string, std::string> question(std::int64_t i, int artists) {
  const int artist = static_cast<int>(i % artists);
  const int album = static_cast<int>((i / artists) % kAlbums);
  const int song = static_cast<int>((i * 7) % kSongs);
  return {gArtists[static_cast<std::size_t>(artist)], songTitle(album, song)};
}

std::size_t search(LookupFilesClient& client, std::int64_t i, int artists) {
  const auto [artist, title] = question(i, artists);
  return client.searchRecordings(title, artist, 25).size();
}

void BM_CatalogueSearchCold(benchmark::State& state) {
  auto source = std::make_shared<LookupFolderSource>(gFolder);
  std::int64_t i = 0;
  for (auto _ : state) {
    LookupFilesClient client(source);  // nothing cached
    if (search(client, i++, kArtists) == 0) state.SkipWithError("a song was not found");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatalogueSearchCold)->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_CatalogueSearchWarm(benchmark::State& state) {
  LookupFilesClient client(std::make_shared<LookupFolderSource>(gFolder));
  // The artists searched fit in the cache; each file is read once, first.
  const int artists = static_cast<int>(LookupFilesClient::defaultCacheLimit / 2);
  for (int i = 0; i < artists; ++i) search(client, i, artists);
  std::int64_t i = 0;
  for (auto _ : state) {
    if (search(client, i++, artists) == 0) state.SkipWithError("a song was not found");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatalogueSearchWarm)->Iterations(20000)->Unit(benchmark::kMillisecond);

// Peak resident memory (KiB) of 1,000 searches over all 200 artists.
long peakOfSearches(std::size_t cacheLimit) {
  bench::resetPeakResident();
  {
    LookupFilesClient client(std::make_shared<LookupFolderSource>(gFolder), cacheLimit);
    for (std::int64_t i = 0; i < 1000; ++i) search(client, i, kArtists);
  }
  return bench::peakResidentKiB();
}

}  // namespace

int main(int argc, char** argv) {
  if (!prepare()) {
    std::fprintf(stderr, "could not write the catalogue\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const long bounded = peakOfSearches(LookupFilesClient::defaultCacheLimit);
  const long everything = peakOfSearches(kArtists);
  std::printf(
      "peak resident memory over 1,000 searches of 200 artists: %ld KiB with the "
      "default cache of %zu files, %ld KiB with room for all %d files\n",
      bounded, LookupFilesClient::defaultCacheLimit, everything, kArtists);
  std::filesystem::remove_all(gFolder);
  return 0;
}
