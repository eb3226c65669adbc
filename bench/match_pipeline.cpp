// The match pipeline's own cost per file: runs over 100 and 500 files (50
// albums of 10 songs) with every web answer served from memory (no HTTP, no
// pacing), tags from memory and identification that answers a confident
// match at once. What is measured is the run (three look-ups in flight,
// ordered delivery), the network record, the album date, track place,
// kept-album and genre filling, the cover step and the look-alike warm-up,
// with the MusicBrainz client and the artwork fetcher decoding and
// remembering the answers as in the application.
//
// Prints the CPU time per file of all threads (goal: under 10 ms) and the
// peak resident memory of a run over 100 and over 500 files, which should
// stay flat: a run keeps nothing per file once it is delivered.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "musicbrainz/musicbrainz_client.h"
#include "pipeline/match_pipeline.h"
#include "support/text.h"
#include "tagging/artwork_spill.h"
#include "testlib/candidate_records.h"
#include "testlib/review_rows.h"
#include "testlib/temp_dir.h"

namespace {

using namespace orv;

constexpr int kAlbums = 50;
constexpr int kSongsPerAlbum = 10;
constexpr double kSeconds = 200;

std::string twoDigits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}
std::string groupID(int album) {
  return "00000000-0000-4000-8000-0000000000" + twoDigits(album);
}
std::string recordingID(int album, int song) {
  return "cccccccc-0000-4000-8000-00000000" + twoDigits(album) + twoDigits(song);
}
std::string artistName(int album) {
  return "Band" + twoDigits(album % 25);
}
std::string albumTitle(int album) {
  return "Album " + twoDigits(album);
}
std::string songTitle(int album, int song) {
  return "Song " + twoDigits(album) + " " + twoDigits(song);
}
std::string filePath(int index) {
  return "/music/" + std::to_string(index) + ".mp3";
}

// --- The answers of the three services, made once per album ---

std::string recordingJSON(int album, int song) {
  return R"({"id":")" + recordingID(album, song) + R"(","title":")" + songTitle(album, song) +
         R"(","length":200000,"artist-credit":[{"name":")" + artistName(album) +
         R"(","artist":{"id":"bbbbbbbb-0000-4000-8000-0000000000)" + twoDigits(album % 25) +
         R"(","name":")" + artistName(album) +
         R"("}}],"releases":[{"id":"aaaaaaaa-0000-4000-8000-0000000000)" + twoDigits(album) +
         R"(","title":")" + albumTitle(album) +
         R"(","status":"Official","count":1,"release-group":{"id":")" + groupID(album) +
         R"(","title":")" + albumTitle(album) +
         R"(","primary-type":"Album"},"media":[{"position":1,"track-count":10,"track-offset":)" +
         std::to_string(song) + "}]}]}";
}

struct AlbumAnswers {
  std::string search;  // the group-scoped song searches of the album
  std::string group;   // the release group with its first date
  std::string store;   // the store's songs of the album's artist
};

std::map<std::string, AlbumAnswers> makeAnswers() {
  std::map<std::string, AlbumAnswers> answers;
  for (int a = 0; a < kAlbums; ++a) {
    AlbumAnswers& album = answers[groupID(a)];
    std::string recordings;
    std::string songs;
    for (int s = 0; s < kSongsPerAlbum; ++s) {
      recordings += (s ? "," : "") + recordingJSON(a, s);
      songs += std::string(s ? "," : "") +
               R"({"wrapperType":"track","kind":"song","artistName":")" + artistName(a) +
               R"(","collectionName":")" + albumTitle(a) + R"(","trackName":")" + songTitle(a, s) +
               R"(","primaryGenreName":"Alternative","trackTimeMillis":200000})";
    }
    album.search = R"({"count":10,"offset":0,"recordings":[)" + recordings + "]}";
    album.group = R"({"id":")" + groupID(a) + R"(","first-release-date":"2004-03-02"})";
    album.store = R"({"resultCount":10,"results":[)" + songs + "]}";
  }
  return answers;
}

// Answers every request from memory at once: the music database's release
// groups and song searches, the archive's album fronts and the store's song
// searches; 404 for anything else.
class MemoryLoader final : public UrlLoader {
 public:
  MemoryLoader(std::map<std::string, AlbumAnswers> albums, std::vector<Bytes> covers)
      : albums_(std::move(albums)), covers_(std::move(covers)) {}

  HttpResult get(const HttpRequest& request, std::stop_token) override {
    const std::string& url = request.url;
    HttpResult result;
    result.response.url = url;
    result.response.status = 200;
    if (url.starts_with("https://store.invalid/search")) {
      // The term names the artist: "Band07 Song ...".
      const auto at = url.find("Band");
      const int band = at == std::string::npos ? -1 : std::stoi(url.substr(at + 4, 2));
      std::string results;
      for (int a = band; a >= 0 && a < kAlbums; a += 25) {
        const std::string& store = albums_.at(groupID(a)).store;
        const auto open = store.find('[') + 1;
        results += (results.empty() ? "" : ",") + store.substr(open, store.size() - open - 2);
      }
      result.body = text(R"({"resultCount":20,"results":[)" + results + "]}");
    } else if (const auto group = idIn(url, "/release-group/"); !group.empty()) {
      auto found = albums_.find(group);
      if (url.starts_with("https://archive.invalid")) {
        if (url.ends_with("/front") && found != albums_.end()) {
          result.body =
              covers_[static_cast<std::size_t>(std::stoi(group.substr(34))) % covers_.size()];
          result.response.headers = {{"Content-Type", "image/jpeg"}};
        } else {
          result.response.status = 404;
        }
      } else if (found != albums_.end()) {
        result.body = text(found->second.group);
      } else {
        result.response.status = 404;
      }
    } else if (const auto searched = idIn(url, "rgid%3A"); !searched.empty()) {
      result.body = text(albums_.at(searched).search);
    } else {
      result.response.status = 404;
    }
    return result;
  }

 private:
  static Bytes text(const std::string& body) { return Bytes(body.data(), body.size()); }
  static std::string idIn(const std::string& url, const std::string& marker) {
    const auto at = url.find(marker);
    if (at == std::string::npos) return {};
    return url.substr(at + marker.size(), 36);
  }

  std::map<std::string, AlbumAnswers> albums_;
  std::vector<Bytes> covers_;
};

// Tags from memory: every file carries a few of its tags, some misspelt.
class MemoryTags final : public TagEngine {
 public:
  TagSet read(const std::string& from) const override {
    const int index = std::stoi(from.substr(7));
    const int album = index / kSongsPerAlbum;
    const int song = index % kSongsPerAlbum;
    TagSet tags;
    tags.title = songTitle(album, song);
    if (song % 3 == 0) tags.title = text::lowercased(*tags.title);
    tags.artist = artistName(album);
    if (song % 2 == 0) tags.album = albumTitle(album);  // the others move to it
    if (song % 4 == 1) tags.trackNumber = song + 3;
    return tags;
  }
  void write(const TagSet&, const std::string&) const override {}
};

// A confident match of the file's song on its album, as identification
// gives it, at once.
IdentificationService::ReviewRow identify(const std::string& url, const TagSet& current) {
  const int index = std::stoi(url.substr(7));
  const int album = index / kSongsPerAlbum;
  const int song = index % kSongsPerAlbum;
  Candidate match = test::song(recordingID(album, song), songTitle(album, song), artistName(album),
                               std::nullopt, {test::group(groupID(album), albumTitle(album))});
  match.releaseGroupID = groupID(album);
  match.releaseGroupTitle = albumTitle(album);
  TagSet proposed = current;
  proposed.title = match.title;
  proposed.album = match.releaseGroupTitle;
  return test::reviewRow(url, current, proposed, match, kSeconds);
}

std::vector<Bytes> gCovers;
std::map<std::string, AlbumAnswers> gAnswers;
std::string gFolder;

bool prepare() {
  gFolder = orv::bench::makePrivateFolder("orv-bench-pipeline");
  if (gFolder.empty()) return false;
  const char* colours[] = {"teal", "orange", "navy", "olive", "maroon"};
  for (const char* colour : colours) {
    const std::string path = gFolder + "/" + colour + ".jpg";
    if (orv::test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                               std::string("color=c=") + colour + ":s=600x600", "-frames:v", "1",
                               "-y", path}) != 0) {
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    gCovers.emplace_back(bytes.data(), bytes.size());
  }
  gAnswers = makeAnswers();
  ArtworkSpill::setCacheFolder(gFolder);
  ::unsetenv("FANART_API_KEY");
  return true;
}

// A fresh stack over the memory loader: empty memories, no pacing.
MatchPipeline makePipeline() {
  auto loader = std::make_shared<MemoryLoader>(gAnswers, gCovers);
  auto unpaced = [] { return std::make_shared<RateLimiter>(0.0, [](double, double) {}); };
  MusicBrainzClient::Settings clientSettings;
  clientSettings.service.baseURL = "https://musicbrainz.invalid";
  clientSettings.service.contact = "bench@example.org";
  auto client = std::make_shared<MusicBrainzClient>(loader, unpaced(), clientSettings);
  ArtworkFetcher::Settings fetcherSettings;
  fetcherSettings.services.fanartBaseURL = "https://fanart.invalid";
  fetcherSettings.services.coverArtArchiveBaseURL = "https://archive.invalid";
  fetcherSettings.services.storeBaseURL = "https://store.invalid";
  fetcherSettings.storeLimiter = unpaced();
  auto fetcher = std::make_shared<ArtworkFetcher>(loader, "Orvellion/bench (bench@example.org)",
                                                  fetcherSettings);
  MatchPipeline::Parts parts;
  parts.identify = identify;
  parts.tagEngine = std::make_shared<MemoryTags>();
  parts.artworkFetcher = fetcher;
  parts.albumBrowser = client;
  parts.answerMemories = {client, fetcher};
  return MatchPipeline(std::move(parts));
}

std::vector<std::string> files(int count) {
  std::vector<std::string> urls;
  for (int i = 0; i < count; ++i) urls.push_back(filePath(i));
  return urls;
}

// One run; false when a file was not delivered as identified with a cover.
bool runOnce(const MatchPipeline& pipeline, const std::vector<std::string>& urls) {
  std::size_t good = 0;
  pipeline.run(
      urls, [](std::size_t, std::size_t, const std::string&) {},
      [&](std::size_t, const std::string&, const MatchOutcome& outcome) {
        const auto* found = outcome.identified();
        if (found && found->artwork && found->row.proposed.genre) ++good;
      });
  return good == urls.size();
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A run over state.range(0) files with a fresh pipeline (cold memories) per
// iteration; CPU time of every thread per file as a counter.
void BM_PipelineRun(benchmark::State& state) {
  const auto urls = files(static_cast<int>(state.range(0)));
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const MatchPipeline pipeline = makePipeline();
    state.ResumeTiming();
    const double before = cpuSeconds();
    if (!runOnce(pipeline, urls)) state.SkipWithError("a file was not identified with a cover");
    cpu += cpuSeconds() - before;
  }
  const double perFile =
      cpu / static_cast<double>(state.iterations()) / static_cast<double>(urls.size());
  state.counters["cpu_ms_per_file"] = perFile * 1000;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(urls.size()));
}
BENCHMARK(BM_PipelineRun)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// In a fresh process, before the timed runs: the peak resident memory of a
// run over 100 files and over 500, each with a fresh pipeline after
// resetting the peak counter.
std::string measurePeakMemory() {
  std::string report;
  char line[200];
  std::snprintf(line, sizeof line, "resident memory before the runs: %ld KiB\n",
                orv::bench::peakResidentKiB());
  report += line;
  for (int count : {100, 500}) {
    if (!orv::bench::resetPeakResident()) return "peak RSS: cannot reset the peak counter\n";
    const double before = cpuSeconds();
    const bool ok = runOnce(makePipeline(), files(count));
    const double cpu = cpuSeconds() - before;
    std::snprintf(
        line, sizeof line, "run over %d files%s: peak RSS %ld KiB, CPU %.2f ms per file\n", count,
        ok ? "" : " (NOT all identified)", orv::bench::peakResidentKiB(), cpu * 1000 / count);
    report += line;
  }
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  if (!prepare()) {
    std::fprintf(stderr, "could not make the covers (ffmpeg is needed)\n");
    return 1;
  }
  const std::string memory = measurePeakMemory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("%s", memory.c_str());
  std::printf("goal: under 10 ms CPU per file; peak memory flat from 100 to 500 files\n");
  ArtworkSpill::setCacheFolder(std::nullopt);
  std::error_code error;
  std::filesystem::remove_all(gFolder, error);
  return 0;
}
