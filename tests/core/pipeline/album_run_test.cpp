// Runs of the composed pipeline over twelve real audio files of one album
// with messy tags, against loopback servers standing for the music database,
// the cover archive and the store, on a fake clock: delivery on the caller's
// thread in file order, one delivery per file, repeated questions answered
// from memory, cancellation half-way, and the road when the database cannot
// be reached.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "pipeline/match_pipeline.h"
#include "support/numbers.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/candidate_records.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/review_rows.h"
#include "testlib/scripted_recognizer.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using test::HttpTestServer;
using Reply = HttpTestServer::Reply;

const std::string kAlbumGroup = "0f3c1c2d-4b5a-4c6d-8e7f-90a1b2c3d4e5";
const std::string kRelease = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string kArtistID = "bbbbbbbb-0000-4000-8000-000000000001";
const std::string kArtist = "The Quiet Hours";
const std::string kAlbum = "Lanterns";
// Long enough to be measured and identified.
constexpr double kSeconds = 4;

struct Song {
  std::string title;
  TagSet tags;  // as the file carries them
};

std::string twoDigits(std::size_t n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}
std::string recordingID(std::size_t i) {
  return "cccccccc-0000-4000-8000-0000000000" + twoDigits(i);
}
std::string isrc(std::size_t i) {
  return "GBQHR04000" + twoDigits(i);
}

TagSet tags(std::optional<std::string> title, std::optional<std::string> artist,
            std::optional<std::string> album, std::optional<std::int64_t> track = {},
            std::optional<std::int64_t> year = {}) {
  TagSet t;
  t.title = std::move(title);
  t.artist = std::move(artist);
  t.album = std::move(album);
  t.trackNumber = track;
  t.year = year;
  return t;
}

// The album, and the tags its files were left with by several hands.
const std::vector<Song>& album() {
  static const std::vector<Song> songs = {
      {"Night Drive", tags("night drive", "the quiet hours", "Lanterns", 1)},
      {"Harbour Lights", tags("Harbour Lights ", "Quiet Hours", std::nullopt, {}, 2004)},
      {"Paper Moons", tags("PAPER MOONS", "The Quiet Hours", "lanterns", 3)},
      {"Slow Weather", tags("Slow Weather", "The Quiet Hours", "Lanterns [Disc 1]", 4)},
      {"Glasshouse", tags("glasshouse", std::nullopt, "Lanterns", 9)},
      {"Northbound", tags("Northbound", "The Quiet Hours", "Unknown Album", 6)},
      {"Salt and Cedar", tags("Salt & Cedar", "The Quiet Hours", "Lanterns", 7, 1999)},
      {"Undertow", tags("Undertow", "THE QUIET HOURS", "Lanterns", 0)},
      {"Ferris Wheel", tags("Ferris  Wheel", "The Quiet Hours", "Lanterns (2004)", 9)},
      {"Low Tide", tags(std::nullopt, "The Quiet Hours", "Lanterns", 10)},
      {"Kite Strings", tags("Kite Strings", "The Quiet Hours", "Best of Everything", 11)},
      {"Last Lantern", tags("Last Lantern", "The Quiet Hours feat. Ada", "Lanterns", 12)},
  };
  return songs;
}

// --- The services' answers ---

std::string recordingJSON(std::size_t i) {
  const std::string credit = R"([{"name":")" + kArtist + R"(","artist":{"id":")" + kArtistID +
                             R"(","name":")" + kArtist + R"(","sort-name":"Quiet Hours, The"}}])";
  return R"({"id":")" + recordingID(i) + R"(","score":100,"title":")" + album()[i].title +
         R"(","length":4000,"video":null,"artist-credit":)" + credit +
         R"(,"first-release-date":"2004-03-02","isrcs":[")" + isrc(i) +
         R"("],"releases":[{"id":")" + kRelease + R"(","title":")" + kAlbum +
         R"(","status":"Official","count":1,"date":"2004-03-02","artist-credit":)" + credit +
         R"(,"release-group":{"id":")" + kAlbumGroup + R"(","title":")" + kAlbum +
         R"(","primary-type":"Album","secondary-types":[]},"track-count":12,)"
         R"("media":[{"position":1,"format":"CD","track-count":12,"track-offset":)" +
         std::to_string(i) + R"(,"track":[{"id":"dddddddd-0000-4000-8000-0000000000)" +
         twoDigits(i) + R"(","number":")" + std::to_string(i + 1) + R"(","title":")" +
         album()[i].title + R"(","length":4000}]}]}]})";
}

std::string isrcAnswer(std::size_t i) {
  return R"({"isrc":")" + isrc(i) + R"(","recordings":[)" + recordingJSON(i) + "]}";
}

// Every song of the album, whatever was searched for.
std::string searchAnswer() {
  std::string recordings;
  for (std::size_t i = 0; i < album().size(); ++i) {
    recordings += (i ? "," : "") + recordingJSON(i);
  }
  return R"({"created":"2026-01-01T00:00:00.000Z","count":12,"offset":0,"recordings":[)" +
         recordings + "]}";
}

std::string albumStoreAnswer() {
  std::string results;
  for (std::size_t i = 0; i < album().size(); ++i) {
    results += std::string(i ? "," : "") +
               R"({"wrapperType":"track","kind":"song","artistName":")" + kArtist +
               R"(","collectionName":")" + kAlbum + R"(","trackName":")" + album()[i].title +
               R"(","primaryGenreName":"Alternative","trackTimeMillis":4000,"country":"USA"})";
  }
  return R"({"resultCount":12,"results":[)" + results + "]}";
}

// How many requests a server got, by path, and how often the most asked
// target (path and query) was asked.
//
// A question is asked once and then answered from memory, except that look-ups
// in flight that ask it in the moment between the first answer's arrival and
// its being remembered ask again: never more often than there are look-ups in
// flight.
struct Asked {
  std::map<std::string, std::size_t> byPath;
  std::size_t total = 0;
  std::map<std::string, std::size_t> byTarget;
  std::set<std::string> targets;
  std::set<std::string> userAgents;

  explicit Asked(const std::vector<HttpTestServer::Request>& requests) {
    for (const auto& request : requests) {
      ++total;
      userAgents.insert(request.header("User-Agent").value_or("-"));
      ++byPath[request.path.substr(0, request.path.find('/', 7))];
      ++byTarget[request.target];
      targets.insert(request.target);
    }
  }
  std::size_t mostAsked() const {
    std::size_t most = 0;
    for (const auto& [target, count] : byTarget) most = std::max(most, count);
    return most;
  }
  std::string line() const {
    std::string text = std::to_string(total);
    for (const auto& [path, count] : byPath) text += ", " + path + " " + std::to_string(count);
    return text;
  }
};

class AlbumRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempDir();
    FileTagEngine engine;
    for (std::size_t i = 0; i < album().size(); ++i) {
      const std::string path = folder_->file(twoDigits(i + 1) + " track.mp3");
      ASSERT_TRUE(test::makeTone(path, kSeconds));
      engine.write(album()[i].tags, path);
      files_.push_back(path);
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
    files_.clear();
  }

  AlbumRunTest() {
    ::unsetenv("FANART_API_KEY");
    ArtworkSpill::setCacheFolder(caches_.path());
    for (std::size_t i = 0; i < files_.size(); ++i) {
      ShazamHint heard;
      heard.title = album()[i].title;
      heard.artist = kArtist;
      heard.isrc = isrc(i);
      recognizer_->heardIn[files_[i]] = {heard};
      musicDatabase.route("/ws/2/isrc/" + isrc(i), Reply::ok(isrcAnswer(i)));
    }
    musicDatabase.route("/ws/2/recording", Reply::ok(searchAnswer()));
    musicDatabase.route("/ws/2/release-group/" + kAlbumGroup,
                        Reply::ok(R"({"id":")" + kAlbumGroup +
                                  R"(","title":"Lanterns","primary-type":"Album",)"
                                  R"("first-release-date":"2004-03-02"})"));
    const auto jpeg = test::makeNoisePicture("JPEG", 600, 600, caches_.path());
    Reply picture = Reply::ok(std::string(jpeg.begin(), jpeg.end()));
    picture.contentType = "image/jpeg";
    archive.route("/release-group/" + kAlbumGroup + "/front", picture);
    store.route("/search", Reply::ok(albumStoreAnswer()));

    settings.musicBrainz.baseURL = musicDatabase.url("");
    settings.musicBrainz.contact = "tests@example.org";
    settings.coverServices.fanartBaseURL = archive.url("");
    settings.coverServices.coverArtArchiveBaseURL = archive.url("");
    settings.coverServices.storeBaseURL = store.url("");
    settings.networkPath = path;
    settings.clock = &clock;
    settings.allowLoopbackHttp = true;
    settings.recognizer = recognizer_;
  }
  ~AlbumRunTest() override { ArtworkSpill::setCacheFolder(std::nullopt); }

  struct Events {
    std::vector<std::string> lines;  // "progress i" and "result i <kind>"
    std::map<std::size_t, MatchOutcome> outcomes;
    bool allOnCaller = true;
  };

  // A run on this thread; `stopAfter` cancels it in the result callback of
  // that position, and `atStop` is called there.
  Events run(const MatchPipeline& pipeline, std::optional<std::size_t> stopAfter = {},
             std::function<void()> atStop = {}) {
    Events events;
    std::stop_source stop;
    const auto caller = std::this_thread::get_id();
    pipeline.run(
        files_,
        [&](std::size_t i, std::size_t count, const std::string& url) {
          events.allOnCaller &= std::this_thread::get_id() == caller;
          EXPECT_EQ(count, files_.size());
          EXPECT_EQ(url, files_[i]);
          events.lines.push_back("progress " + std::to_string(i));
        },
        [&](std::size_t i, const std::string& url, const MatchOutcome& outcome) {
          events.allOnCaller &= std::this_thread::get_id() == caller;
          EXPECT_EQ(url, files_[i]);
          if (outcome.failed()) ADD_FAILURE() << outcome.failed()->reason;
          const char* kind = outcome.identified() ? "identified"
                             : outcome.failed()   ? "failed"
                             : outcome.waiting()->kind == ConnectionWait::Kind::offline
                                 ? "waiting offline"
                                 : "waiting unreachable";
          events.lines.push_back("result " + std::to_string(i) + " " + kind);
          EXPECT_TRUE(events.outcomes.emplace(i, outcome).second) << "delivered twice: " << i;
          if (stopAfter && *stopAfter == i) {
            if (atStop) atStop();
            stop.request_stop();
          }
        },
        stop.get_token());
    return events;
  }

  static std::vector<std::string> inOrder(std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
      lines.push_back("progress " + std::to_string(i));
      lines.push_back("result " + std::to_string(i) + " identified");
    }
    return lines;
  }

  static inline test::TempDir* folder_ = nullptr;
  static inline std::vector<std::string> files_;

  test::LogCapture log_;  // the clients' log lines, kept off the test output
  test::TempDir caches_;
  std::shared_ptr<test::ScriptedRecognizer> recognizer_ =
      std::make_shared<test::ScriptedRecognizer>();
  HttpTestServer musicDatabase;
  HttpTestServer archive;
  HttpTestServer store;
  FakeClock clock;
  std::shared_ptr<SettableNetworkPath> path = std::make_shared<SettableNetworkPath>();
  MatchPipeline::Settings settings;
};

// The system's own identification, whatever stages it has: every file is
// delivered once, in order, on this thread; no question goes out twice; a
// second run is answered from memory alone, and after forgetting, the same
// questions go out again.
TEST_F(AlbumRunTest, TwelveSongsComeInOrderOnceAndEveryQuestionIsAskedOnce) {
  MatchPipeline pipeline = MatchPipeline::make(settings);
  Events first = run(pipeline);
  EXPECT_EQ(first.lines, inOrder(12));
  EXPECT_TRUE(first.allOnCaller);

  const Asked database(musicDatabase.requests());
  const Asked covers(archive.requests());
  const Asked genres(store.requests());
  EXPECT_LE(database.mostAsked(), MatchRun::window);
  EXPECT_LE(covers.mostAsked(), MatchRun::window);
  EXPECT_LE(genres.mostAsked(), MatchRun::window);
  std::cout << "[ requests ] identification as built today, first run: music database "
            << database.line() << "; archive " << covers.line() << "; store " << genres.line()
            << "\n";

  Events second = run(pipeline);
  EXPECT_EQ(second.lines, first.lines);
  EXPECT_EQ(second.outcomes, first.outcomes);
  EXPECT_EQ(musicDatabase.requests().size(), database.total);
  EXPECT_EQ(archive.requests().size(), covers.total);
  EXPECT_EQ(store.requests().size(), genres.total);

  pipeline.forgetAnswers();
  Events third = run(pipeline);
  EXPECT_EQ(third.outcomes, first.outcomes);
  const auto requests = musicDatabase.requests();
  std::set<std::string> askedAgain;
  for (std::size_t r = database.total; r < requests.size(); ++r) {
    askedAgain.insert(requests[r].target);
  }
  EXPECT_EQ(askedAgain, database.targets);
}

// Rows as the later identification stages will give them (confident matches
// of the album's songs) on the composed stack: the album's date, cover and
// the songs' places and genres, each question asked once.
TEST_F(AlbumRunTest, ConfidentSongsOfOneAlbumShareTheAlbumsAnswers) {
  MatchPipeline::Parts parts = MatchPipeline::make(settings).parts();
  parts.identify = [](const std::string& url, const TagSet& current) {
    const std::size_t i = static_cast<std::size_t>(std::stoi(MatchRun::fileName(url))) - 1;
    Candidate song = test::song(recordingID(i), album()[i].title, kArtist, std::nullopt,
                                {test::group(kAlbumGroup, kAlbum)});
    song.releaseGroupID = kAlbumGroup;
    song.releaseGroupTitle = kAlbum;
    TagSet proposed = current;
    proposed.title = song.title;
    proposed.artist = kArtist;
    proposed.album = kAlbum;
    return test::reviewRow(url, current, proposed, song, kSeconds);
  };
  MatchPipeline pipeline(parts);
  Events events = run(pipeline);
  EXPECT_EQ(events.lines, inOrder(12));

  std::set<std::string> covers;
  for (const auto& [i, outcome] : events.outcomes) {
    SCOPED_TRACE(album()[i].title);
    const auto* found = outcome.identified();
    ASSERT_TRUE(found);
    const TagSet& proposed = found->row.proposed;
    // The place on the album, unless the file's number is already right.
    EXPECT_EQ(proposed.trackNumber, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(proposed.genre, "Alternative");
    // A file without a year takes the album's first date.
    if (!album()[i].tags.year) {
      EXPECT_EQ(proposed.year, 2004);
    }
    ASSERT_TRUE(found->artwork);
    covers.insert(found->artwork->sha256Hex);
  }
  EXPECT_EQ(covers.size(), 1u);

  const Asked database(musicDatabase.requests());
  const Asked coverArchive(archive.requests());
  const Asked genres(store.requests());
  // The album's date and cover: one question each for twelve songs; one
  // song search and one store search per song.
  EXPECT_LE(database.byPath.at("/ws/2/release-group"), MatchRun::window);
  EXPECT_LE(coverArchive.total, MatchRun::window);
  EXPECT_LE(database.byPath.at("/ws/2/recording"), 12u);
  EXPECT_EQ(genres.total, 12u);
  EXPECT_EQ(genres.mostAsked(), 1u);
  // One contact address, in the database's form and in the cover services'.
  EXPECT_EQ(database.userAgents, std::set<std::string>{"Orvellion/1.0.4 ( tests@example.org )"});
  EXPECT_EQ(coverArchive.userAgents, std::set<std::string>{"Orvellion/1.0.4 (tests@example.org)"});
  EXPECT_EQ(genres.userAgents, std::set<std::string>{"Orvellion/1.0.4 (tests@example.org)"});
  std::cout << "[ requests ] twelve confident songs: music database " << database.line()
            << "; archive " << coverArchive.line() << "; store " << genres.line() << "\n";

  // Asked again, the whole album is answered from memory.
  EXPECT_EQ(run(pipeline).outcomes, events.outcomes);
  EXPECT_EQ(musicDatabase.requests().size(), database.total);
  EXPECT_EQ(archive.requests().size(), coverArchive.total);
  EXPECT_EQ(store.requests().size(), genres.total);
}

TEST_F(AlbumRunTest, ARunCancelledHalfWayStopsWithinOneRequestAndDeliversNothingMore) {
  MatchPipeline pipeline = MatchPipeline::make(settings);
  std::size_t askedAtStop = 0;
  Events events = run(pipeline, 5, [&] { askedAtStop = musicDatabase.requests().size(); });
  std::vector<std::string> expected = inOrder(6);
  EXPECT_EQ(events.lines, expected);
  // At most the one request each look-up in flight had under way.
  EXPECT_LE(musicDatabase.requests().size(), askedAtStop + 3);
}

// The database refuses every connection: the first song is held, the second
// waits too, both come back waiting and the run stops. How the wait is
// worded follows what the system says about the connection.
TEST_F(AlbumRunTest, WithoutTheDatabaseTwoSongsWaitAndTheRunStops) {
  settings.musicBrainz.baseURL = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort());
  struct Case {
    bool online;
    const char* kind;
    std::string status;
  };
  const Case cases[] = {
      {true, "unreachable",
       "Can't reach the music database.  2 songs are waiting and will be tried again "
       "automatically every 30 seconds.  Nothing was changed."},
      {false, "offline",
       "No internet connection.  2 songs are waiting and will be identified automatically once "
       "you're back online.  Nothing was changed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    path->setOnline(c.online);
    Events events = run(MatchPipeline::make(settings));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"progress 0", "progress 1",
                                                      std::string("result 0 waiting ") + c.kind,
                                                      std::string("result 1 waiting ") + c.kind}));
    const auto* waiting = events.outcomes.at(1).waiting();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->current, FileTagEngine().read(files_[1]));
    EXPECT_EQ(ConnectionWait::statusLine(waiting->kind, 2, "en_US"), c.status);
  }
  EXPECT_TRUE(archive.requests().empty());
  EXPECT_TRUE(store.requests().empty());
}

}  // namespace
}  // namespace orv
