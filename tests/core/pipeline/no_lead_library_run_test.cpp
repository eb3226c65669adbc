// A messy library through the composed pipeline when the recogniser hears
// nothing, against a music database with a catalogue of its own: every song
// comes back with its own recording as the first option, and the requests
// each song costs are reported.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>

#include "pipeline/connection_wait.h"
#include "pipeline/match_pipeline.h"
#include "tagging/artwork_spill.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/messy_library.h"
#include "testlib/scripted_recognizer.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

// A song on its own: its searches, a retry title, the title-only search and
// a look at its album.
constexpr std::size_t kMostRequestsPerSong = 5;

class NoLeadLibraryRun : public ::testing::Test {
 protected:
  NoLeadLibraryRun() {
    ::unsetenv("FANART_API_KEY");
    ArtworkSpill::setCacheFolder(caches_.path());
    test::messyCatalogue().serve(musicDatabase_);
    settings_.musicBrainz.baseURL = musicDatabase_.url("");
    settings_.musicBrainz.contact = "tests@example.org";
    settings_.coverServices.fanartBaseURL = covers_.url("");
    settings_.coverServices.coverArtArchiveBaseURL = covers_.url("");
    settings_.coverServices.storeBaseURL = covers_.url("");
    settings_.clock = &clock_;
    settings_.allowLoopbackHttp = true;
    settings_.recognizer = std::make_shared<test::ScriptedRecognizer>();
    paths_ = test::writeMessySongs(folder_.path());
  }
  ~NoLeadLibraryRun() override { ArtworkSpill::setCacheFolder(std::nullopt); }

  // The outcomes of one run over the files, by position.
  std::map<std::size_t, MatchOutcome> run(const MatchPipeline& pipeline,
                                          const std::vector<std::string>& files) {
    std::map<std::size_t, MatchOutcome> outcomes;
    pipeline.run(
        files, [](std::size_t, std::size_t, const std::string&) {},
        [&](std::size_t i, const std::string&, const MatchOutcome& outcome) {
          outcomes.emplace(i, outcome);
        });
    return outcomes;
  }

  void expectOwnRecordingFirst(const MatchOutcome& outcome, const test::MessySong& song) {
    const auto* identified = outcome.identified();
    ASSERT_TRUE(identified);
    const auto& options = identified->row.options;
    ASSERT_FALSE(options.empty());
    EXPECT_EQ(options.front().candidate.recordingID, song.recordingID);
  }

  test::LogCapture log_;  // the clients' log lines, kept off the test output
  test::TempDir caches_;
  test::TempDir folder_;
  test::HttpTestServer musicDatabase_;
  test::HttpTestServer covers_;  // the cover and store services know nothing
  FakeClock clock_;
  MatchPipeline::Settings settings_;
  std::vector<std::string> paths_;
};

TEST_F(NoLeadLibraryRun, EachSongLeadsWithItsOwnRecordingForAHandfulOfRequests) {
  const auto& songs = test::messySongs();
  // Each song on its own, with nothing remembered: what one song costs.
  std::size_t alone = 0;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    SCOPED_TRACE(songs[i].what);
    const std::size_t asked = musicDatabase_.requests().size();
    const auto outcomes = run(MatchPipeline::make(settings_), {paths_[i]});
    const std::size_t requests = musicDatabase_.requests().size() - asked;
    ASSERT_EQ(outcomes.size(), 1u);
    expectOwnRecordingFirst(outcomes.at(0), songs[i]);
    EXPECT_LE(requests, kMostRequestsPerSong);
    alone += requests;
    std::cout << "[ requests ] " << songs[i].name << ": " << requests << "\n";
  }
  EXPECT_TRUE(covers_.requests().empty());  // no row proposes anything to cover

  // The whole library in one run, three songs in flight: the same rows, and
  // what the songs share is asked once.
  const std::size_t asked = musicDatabase_.requests().size();
  const auto outcomes = run(MatchPipeline::make(settings_), paths_);
  const std::size_t together = musicDatabase_.requests().size() - asked;
  ASSERT_EQ(outcomes.size(), songs.size());
  for (std::size_t i = 0; i < songs.size(); ++i) {
    SCOPED_TRACE(songs[i].what);
    expectOwnRecordingFirst(outcomes.at(i), songs[i]);
  }
  EXPECT_LT(together, alone);
  std::cout << "[ requests ] " << songs.size() << " songs in one run: " << together
            << " (one by one: " << alone << ")\n";
}

// A local mirror the user set, on plain http: used as it is, without the
// test hook that lets every service use plain http.
TEST_F(NoLeadLibraryRun, APlainHttpDatabaseOnThisComputerIsUsed) {
  settings_.allowLoopbackHttp = false;
  ASSERT_TRUE(settings_.musicBrainz.baseURL.starts_with("http://127.0.0.1:"));
  const auto outcomes = run(MatchPipeline::make(settings_), {paths_[0]});
  ASSERT_EQ(outcomes.size(), 1u);
  expectOwnRecordingFirst(outcomes.at(0), test::messySongs()[0]);
  EXPECT_FALSE(musicDatabase_.requests().empty());
}

// Plain http to another computer is refused before anything is asked: the
// songs fail with the reason at once, and none waits for a connection.
TEST_F(NoLeadLibraryRun, APlainHttpDatabaseOnAnotherComputerIsRefused) {
  settings_.allowLoopbackHttp = false;
  settings_.musicBrainz.baseURL = "http://mirror.example.org:5000";
  const MatchPipeline pipeline = MatchPipeline::make(settings_);
  EXPECT_EQ(pipeline.parts().refusedDatabaseAddress, "http://mirror.example.org:5000");
  const auto outcomes = run(pipeline, paths_);
  ASSERT_EQ(outcomes.size(), paths_.size());
  for (const auto& [index, outcome] : outcomes) {
    const auto* failed = outcome.failed();
    ASSERT_TRUE(failed) << index;
    EXPECT_NE(failed->reason.find("needs https"), std::string::npos) << failed->reason;
    EXPECT_TRUE(failed->current) << "the tags were read";
  }
  EXPECT_TRUE(musicDatabase_.requests().empty());

  // An https address, or a local one, is not refused.
  for (const char* address : {"https://mirror.example.org", "http://localhost:5000"}) {
    settings_.musicBrainz.baseURL = address;
    EXPECT_FALSE(MatchPipeline::make(settings_).parts().refusedDatabaseAddress) << address;
  }
}

// A music database that fails every question is no database: the songs wait
// for it, as for one that cannot be reached, and the status line says so,
// instead of every song reading as identified without a match.
TEST_F(NoLeadLibraryRun, ADatabaseThatAnswers500ToEverythingLeavesEverySongWaiting) {
  test::HttpTestServer failing;
  failing.answer("/", [](const test::HttpTestServer::Request&) {
    return test::HttpTestServer::Reply::withStatus(500, "Internal Server Error");
  });
  settings_.musicBrainz.baseURL = failing.url("");
  const auto outcomes = run(MatchPipeline::make(settings_), paths_);

  ASSERT_FALSE(outcomes.empty());
  EXPECT_FALSE(failing.requests().empty());
  for (const auto& [index, outcome] : outcomes) {
    SCOPED_TRACE(test::messySongs()[index].what);
    const auto* waiting = outcome.waiting();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->kind, ConnectionWait::Kind::unreachable);
  }
  // The first song is held; the second fails the same way and the run stops.
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(ConnectionWait::statusLine(ConnectionWait::Kind::unreachable, 2, "en_US"),
            "Can't reach the music database.  2 songs are waiting and will be tried again "
            "automatically every 30 seconds.  Nothing was changed.");
}

}  // namespace
}  // namespace orv
