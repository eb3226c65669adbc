// A pick after a run asks the music database nothing the run already asked:
// a run of more songs than the client keeps recent search bodies for, each
// confidently matched on the album its file keeps, then the first song's
// match picked again.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>

#include "controller/match_review_controller.h"
#include "controller/pick_commands.h"
#include "fake_ports.h"
#include "loopback_pipeline.h"
#include "model/tag_diff.h"
#include "pipeline/network_path.h"
#include "support/clock.h"
#include "support/text.h"
#include "tagging/artwork_spill.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/memory_tag_engine.h"
#include "testlib/musicbrainz_catalogue.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

// More group-scoped searches than the client keeps bodies of.
constexpr int kSongs = 20;

const test::CatalogueArtist kBand{"5b11f4ce-a62d-471e-81fc-a69a8278c7da", "The Quiet Hours", {}};

std::string numberedSongs(const char* prefix, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", prefix, n);
  return text;
}
std::string title(int n) {
  return "Harbour Song " + std::to_string(n);
}
std::string album(int n) {
  return "Harbour Album " + std::to_string(n);
}

std::vector<test::CatalogueRecording> recordings() {
  std::vector<test::CatalogueRecording> out;
  for (int n = 1; n <= kSongs; ++n) {
    test::CatalogueRecording r;
    r.id = numberedSongs("aaaaaaaa", n);
    r.title = title(n);
    r.lengthMs = 200000;
    r.credit = {{kBand, "", ""}};
    test::CatalogueRelease release;
    release.id = numberedSongs("bbbbbbbb", n);
    release.date = "2001-04-02";
    release.group = {numberedSongs("cccccccc", n), album(n), "Album", {}, "2001-04-02"};
    release.track = n % 10 + 1;
    release.trackCount = 12;
    r.releases = {release};
    out.push_back(r);
  }
  return out;
}

Candidate match(int n) {
  Candidate c;
  c.recordingID = numberedSongs("aaaaaaaa", n);
  c.title = title(n);
  c.artistCredit = kBand.name;
  c.artists = {kBand.name};
  ReleaseGroupRef g;
  g.id = numberedSongs("cccccccc", n);
  g.title = album(n);
  g.primaryType = g.type = "Album";
  g.firstReleaseDate = "2001-04-02";
  c.releaseGroups = {g};
  c.releaseGroupID = g.id;
  c.releaseGroupTitle = g.title;
  c.releaseDate = g.firstReleaseDate;
  c.recordingDuration = 200;
  return c;
}

class PickAnswerMemoryTest : public ::testing::Test {
 protected:
  PickAnswerMemoryTest() {
    ::unsetenv("FANART_API_KEY");
    ArtworkSpill::setCacheFolder(caches.path());
    catalogue.serve(musicDatabase);

    MatchReviewController::Dependencies deps;
    deps.makePipeline = [this](const std::shared_ptr<SettingsStore>& settings) {
      MatchPipeline::Settings s =
          test::loopbackPipelineSettings(settings, musicDatabase, covers, clock, path);
      MatchPipeline::Parts parts = MatchPipeline::make(s).parts();
      parts.tagEngine = engine;
      parts.identify = [](const std::string& url, const TagSet& current) {
        return identify(url, current);
      };
      return MatchPipeline(parts);
    };
    deps.tagEngine = engine;
    MatchReviewController::Ports ports;
    ports.timers = &timers;
    controller = std::make_unique<MatchReviewController>(std::move(deps), ports);
    picks = std::make_unique<PickCommands>(*controller);
  }
  ~PickAnswerMemoryTest() override {
    picks.reset();
    controller.reset();
    ArtworkSpill::setCacheFolder(std::nullopt);
  }

  // The song's match, proposed over the file's tags: its album kept, the
  // title and credit in the database's capitals.
  static IdentificationService::ReviewRow identify(const std::string& url, const TagSet& current) {
    const int n = std::stoi(url.substr(url.rfind('-') + 1));
    const Candidate m = match(n);
    if (auto box = NetworkReach::current()) box->setGotAnswer();
    auto row = IdentificationService::ReviewRow::proposingNothing(
        url, current, Fingerprint{200, ""}, {{m, 0.95, std::nullopt}}, {});
    row.proposed.title = m.title;
    row.proposed.artist = m.artistCredit;
    row.diff = TagDiff::between(row.current, row.proposed);
    row.verdict = CandidateSelection::Verdict{m, true, 0.95, 0.5};
    return row;
  }

  std::vector<std::string> songs() {
    std::vector<std::string> paths;
    for (int n = 1; n <= kSongs; ++n) {
      const std::string path = folder.file("song-" + std::to_string(n) + ".mp3");
      std::ofstream(path).put('\0');
      TagSet tags;
      tags.title = text::lowercased(title(n));
      tags.artist = "the quiet hours";
      tags.album = album(n);
      tags.year = 2001;
      tags.genre = "Folk";
      engine->put(path, tags);
      paths.push_back(path);
    }
    return paths;
  }

  std::set<std::string> asked() const {
    std::set<std::string> targets;
    for (const auto& request : musicDatabase.requests()) targets.insert(request.target);
    return targets;
  }

  test::LogCapture log;
  test::TempDir caches;
  test::TempDir folder;
  test::HttpTestServer musicDatabase;
  test::HttpTestServer covers;  // knows no cover
  test::MusicBrainzCatalogue catalogue{recordings()};
  std::shared_ptr<test::MemoryTagEngine> engine = std::make_shared<test::MemoryTagEngine>();
  FakeClock clock;
  test::FakeTimers timers;
  std::shared_ptr<SettableNetworkPath> path = std::make_shared<SettableNetworkPath>();
  std::unique_ptr<MatchReviewController> controller;
  std::unique_ptr<PickCommands> picks;
};

TEST_F(PickAnswerMemoryTest, APickAfterARunAsksNothingTheRunAsked) {
  controller->enqueue(songs());
  ASSERT_TRUE(test::waitUntil([&] {
    return !controller->isProcessing() &&
           controller->countItems(ReviewItem::Status::ready) == static_cast<std::size_t>(kSongs);
  })) << controller->statusText()
      << " ready " << controller->countItems(ReviewItem::Status::ready) << " asked "
      << musicDatabase.requests().size() << " covers " << covers.requests().size();
  const std::set<std::string> run = asked();
  const std::size_t runRequests = musicDatabase.requests().size();
  // Every song's place on the album it keeps was asked once.
  EXPECT_GE(runRequests, static_cast<std::size_t>(kSongs));

  ReviewItem& first = *controller->items().front();
  picks->pickItem(first.id, 0);
  ASSERT_TRUE(
      test::waitUntil([&] { return first.artworkSearchEnded && !first.artworkFetchInFlight; }));

  const auto all = musicDatabase.requests();
  std::vector<std::string> again;
  for (std::size_t i = runRequests; i < all.size(); ++i) {
    if (run.count(all[i].target) != 0) again.push_back(all[i].target);
  }
  EXPECT_TRUE(again.empty()) << ::testing::PrintToString(again);
  std::cout << "[ requests ] the run: " << runRequests
            << ", the pick afterwards: " << all.size() - runRequests << "\n";
}

}  // namespace
}  // namespace orv
