#pragma once

// A match pipeline over fakes for the tests of one file's look-up: tags from a
// table, identification by a function the test sets, the album questions from
// the scripted music database, and the real artwork fetcher against a
// loopback server standing for the cover and store services, on a fake clock.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "artwork/artwork_fetcher.h"
#include "pipeline/match_pipeline.h"
#include "support/clock.h"
#include "tagging/artwork_spill.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/review_rows.h"
#include "testlib/scripted_music_database.h"
#include "testlib/temp_dir.h"
#include "web/curl_url_loader.h"

namespace orv::test {

// Tags from a table; a file that is not in it cannot be read.
class TableTagEngine final : public TagEngine {
 public:
  std::map<std::string, TagSet> files;

  TagSet read(const std::string& from) const override {
    auto found = files.find(from);
    if (found == files.end()) throw OrvellionError::tagEngineFailure(from + ": no tags");
    return found->second;
  }
  void write(const TagSet&, const std::string&) const override {}
};

// Well-formed identifiers.
inline const std::string kGroup = "0f3c1c2d-4b5a-4c6d-8e7f-90a1b2c3d4e5";
inline const std::string kRecording = "cccccccc-0000-4000-8000-000000000001";

// The candidate the rows of these tests are about: "Night Drive" by The Quiet
// Hours on the album "Lanterns" (group kGroup), with no release date.
inline Candidate nightDrive() {
  Candidate c;
  c.recordingID = kRecording;
  c.title = "Night Drive";
  c.artists = {"The Quiet Hours"};
  c.artistCredit = "The Quiet Hours";
  c.releaseGroupID = kGroup;
  c.releaseGroupTitle = "Lanterns";
  ReleaseGroupRef group;
  group.id = kGroup;
  group.title = "Lanterns";
  group.primaryType = "Album";
  group.type = "Album";
  c.releaseGroups = {group};
  return c;
}

// The row identification gives Night Drive: confident or not, proposing
// `proposed` with the candidate as verdict and only option.
inline IdentificationService::ReviewRow rowFor(const std::string& url, const TagSet& current,
                                               const TagSet& proposed, const Candidate& candidate,
                                               bool confident = true) {
  return reviewRow(url, current, proposed, candidate, 241, confident);
}

class PipelineRig {
 public:
  PipelineRig() {
    // No fanart project key: the cover services are the archive and the store.
    ::unsetenv("FANART_API_KEY");
    ArtworkSpill::setCacheFolder(caches.path());
    CurlUrlLoader::Settings loader = ArtworkFetcher::sessionSettings();
    loader.allowLoopbackHttp = true;
    fetcherSettings.services.fanartBaseURL = server.url("");
    fetcherSettings.services.coverArtArchiveBaseURL = server.url("");
    fetcherSettings.services.storeBaseURL = server.url("");
    fetcherSettings.clock = &clock;
    fetcherSettings.storeLimiter = RateLimiter::on(clock, 3.0);
    fetcherSettings.allowLoopbackHttp = true;
    session = std::make_shared<CurlUrlLoader>(loader);
  }
  ~PipelineRig() { ArtworkSpill::setCacheFolder(std::nullopt); }

  // The pipeline over the rig's parts, with a new artwork fetcher (empty
  // caches) on the current settings.
  MatchPipeline pipeline() {
    fetcher = std::make_shared<ArtworkFetcher>(session, "Orvellion/test (tests@example.org)",
                                               fetcherSettings);
    MatchPipeline::Parts parts;
    parts.identify = [this](const std::string& url, const TagSet& current) {
      ++identified;
      return identify(url, current);
    };
    parts.tagEngine = tags;
    parts.artworkFetcher = fetcher;
    parts.albumBrowser = db;
    parts.answerMemories = {db, fetcher};
    parts.networkPath = path;
    parts.clock = &clock;
    return MatchPipeline(std::move(parts));
  }

  // The cover and store services stop answering: nothing listens there.
  void closeCoverServices() {
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedLoopbackPort());
    fetcherSettings.services.fanartBaseURL = closed;
    fetcherSettings.services.coverArtArchiveBaseURL = closed;
    fetcherSettings.services.storeBaseURL = closed;
  }

  LogCapture log;  // the clients' log lines, kept off the test output
  HttpTestServer server;
  FakeClock clock;
  TempDir caches;
  ArtworkFetcher::Settings fetcherSettings;
  std::shared_ptr<CurlUrlLoader> session;
  std::shared_ptr<ArtworkFetcher> fetcher;
  std::shared_ptr<TableTagEngine> tags = std::make_shared<TableTagEngine>();
  std::shared_ptr<ScriptedMusicDatabase> db = std::make_shared<ScriptedMusicDatabase>();
  std::shared_ptr<SettableNetworkPath> path = std::make_shared<SettableNetworkPath>();
  MatchPipeline::Identify identify;
  std::atomic<int> identified{0};
};

// A trace file switched on for the scope.
class TraceOn {
 public:
  explicit TraceOn(const char* variable) : variable_(variable) {
    ::setenv(variable_, path().c_str(), 1);
  }
  ~TraceOn() { ::unsetenv(variable_); }
  std::string path() const { return folder_.file("trace.log"); }
  // Empty when nothing was written.
  std::string text() const {
    if (!std::filesystem::exists(path())) return {};
    const auto bytes = readFile(path());
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  const char* variable_;
  TempDir folder_;
};

}  // namespace orv::test
