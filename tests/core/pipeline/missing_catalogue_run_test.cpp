// The composed pipeline over an offline catalogue whose folder is named but
// not there, with the user's AcoustID key set and a loopback AcoustID that
// answers every song: the songs share an artist, so the look-ups in flight
// ask for the same catalogue file at once. No song is identified while the
// folder is missing, hearing or not; each is looked up once it is there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "catalogue/lookup_folder_source.h"
#include "pipeline/match_pipeline.h"
#include "recognition/acoustid_config.h"
#include "support/settings_store.h"
#include "tagging/artwork_spill.h"
#include "testlib/audio_tools.h"
#include "testlib/catalogue_folder.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using Reply = test::HttpTestServer::Reply;

const std::string kFieldArtist = "Hana Field";
const std::string kFieldAlbum = "Summer Lights";
constexpr double kTuneSeconds = 4;

struct FieldSong {
  std::string file;
  std::string title;
  std::string position;
};

// "花火" folds to no letter a catalogue key holds: its look-up asks for no
// catalogue file at all.
const std::vector<FieldSong> kFieldSongs = {{"01 Morning Tide.mp3", "Morning Tide", "1"},
                                            {"02 花火.mp3", "花火", "2"},
                                            {"03 Paper Boats.mp3", "Paper Boats", "3"},
                                            {"04 Last Train.mp3", "Last Train", "4"}};

class MissingCatalogueRun : public ::testing::Test {
 protected:
  MissingCatalogueRun() {
    ::unsetenv("FANART_API_KEY");
    ArtworkSpill::setCacheFolder(caches_.path());
    acoustID_.route("/v2/lookup", Reply::ok(R"({"status":"ok","results":[]})"));
    auto user = std::make_shared<InMemorySettingsStore>();
    user->setString(std::string(AcoustIDConfig::keySetting), "testKey1");
    user->setString(std::string(AcoustIDConfig::hostSetting), acoustID_.url(""));
    user->setString(std::string(LookupFolderSource::folderSetting), catalogue_);
    settings_ = MatchPipeline::Settings::from(user);
    settings_.musicBrainz.baseURL = web_.url("");
    settings_.coverServices.fanartBaseURL = web_.url("");
    settings_.coverServices.coverArtArchiveBaseURL = web_.url("");
    settings_.coverServices.storeBaseURL = web_.url("");
    settings_.clock = &clock_;
    settings_.allowLoopbackHttp = true;
    int tune = 0;
    for (const FieldSong& song : kFieldSongs) {
      const std::string path = songs_.file(song.file);
      if (!test::makeTune(path, kTuneSeconds, ++tune) ||
          !test::setID3Frames(
              path, {{"TIT2", song.title}, {"TPE1", kFieldArtist}, {"TALB", kFieldAlbum}})) {
        throw std::runtime_error("could not make " + song.file);
      }
      paths_.push_back(path);
    }
  }
  ~MissingCatalogueRun() override { ArtworkSpill::setCacheFolder(std::nullopt); }

  // Runs over the songs until every one has been handed back, as the review
  // list looks the songs it has not had yet up again after a run that
  // stopped for want of the database; the outcomes by file.
  std::map<std::string, MatchOutcome> runUntilEverySongIsBack(const MatchPipeline& pipeline) {
    std::map<std::string, MatchOutcome> outcomes;
    std::vector<std::string> pending = paths_;
    while (!pending.empty()) {
      std::vector<std::string> back;
      pipeline.run(
          pending, [](std::size_t, std::size_t, const std::string&) {},
          [&](std::size_t, const std::string& url, const MatchOutcome& outcome) {
            outcomes.insert_or_assign(url, outcome);
            back.push_back(url);
          });
      if (back.empty()) {
        ADD_FAILURE() << "a run handed no song back";
        break;
      }
      std::erase_if(pending, [&](const std::string& url) {
        return std::find(back.begin(), back.end(), url) != back.end();
      });
    }
    return outcomes;
  }

  void writeCatalogue() const {
    test::CatalogueFolder catalogue;
    catalogue.album({.group = "rg-summer-lights",
                     .title = kFieldAlbum,
                     .credit = kFieldArtist,
                     .date = "2019-07-10",
                     .flags = "A",
                     .releases = 2});
    for (const FieldSong& song : kFieldSongs) {
      catalogue.song({.artist = kFieldArtist,
                      .title = song.title,
                      .group = "rg-summer-lights",
                      .position = song.position,
                      .lengths = {static_cast<std::int64_t>(kTuneSeconds)},
                      .releases = 2});
    }
    catalogue.write(catalogue_);
  }

  test::LogCapture log_;  // the clients' log lines, kept off the test output
  test::TempDir caches_;
  test::TempDir songs_;
  test::TempDir drive_;
  const std::string catalogue_ = drive_.path() + "/catalogue";  // not there yet
  test::HttpTestServer web_;  // the music database and the covers: never asked
  test::HttpTestServer acoustID_;
  FakeClock clock_;
  MatchPipeline::Settings settings_;
  std::vector<std::string> paths_;
};

TEST_F(MissingCatalogueRun, EverySongWaitsWhileTheFolderIsMissingAndIsLookedUpOnceItIsThere) {
  const MatchPipeline pipeline = MatchPipeline::make(settings_);

  // AcoustID answers the song, which says nothing of the catalogue: the song
  // waits, and its look-up reached no music database.
  const ProcessedFile heard = pipeline.process(paths_[0]);
  EXPECT_TRUE(heard.outcome.waiting());
  EXPECT_FALSE(heard.reached);
  EXPECT_EQ(heard.failure, UrlErrorCode::fileDoesNotExist);
  EXPECT_EQ(acoustID_.requests("/v2/lookup").size(), 1u);

  // A song whose questions need no catalogue file waits like the others, and
  // so do the songs that asked for their artist's file at the same time.
  const auto missing = runUntilEverySongIsBack(pipeline);
  ASSERT_EQ(missing.size(), kFieldSongs.size());
  for (const auto& [url, outcome] : missing) {
    const auto* waiting = outcome.waiting();
    ASSERT_TRUE(waiting) << url << " was not held back";
    EXPECT_EQ(waiting->kind, ConnectionWait::Kind::unreachable) << url;
  }
  // Each song was heard; one cut off in flight when a run stopped for want of
  // the database is heard again with the next.
  EXPECT_GE(acoustID_.requests("/v2/lookup").size(), kFieldSongs.size());

  // Once the folder is there, every song is looked up in it and each that
  // the catalogue's keys can hold is found.
  writeCatalogue();
  const auto found = runUntilEverySongIsBack(pipeline);
  ASSERT_EQ(found.size(), kFieldSongs.size());
  for (std::size_t i = 0; i < kFieldSongs.size(); ++i) {
    const auto* identified = found.at(paths_[i]).identified();
    ASSERT_TRUE(identified) << kFieldSongs[i].file;
    if (kFieldSongs[i].title == "花火") continue;  // no key: nothing to find it by
    const auto& options = identified->row.options;
    ASSERT_FALSE(options.empty()) << kFieldSongs[i].file;
    EXPECT_EQ(options.front().candidate.title, kFieldSongs[i].title);
    EXPECT_EQ(options.front().candidate.releaseGroupTitle, kFieldAlbum);
  }
  EXPECT_TRUE(web_.requests().empty());
}

}  // namespace
}  // namespace orv
