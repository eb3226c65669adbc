// The end-to-end scenarios that need no hearing, run twice through the
// composed match pipeline: once with the MusicBrainz web client against a
// loopback server giving real answers of the web service, once with the
// catalogue folder setting pointing at a catalogue made from those same
// answers and the web service unreachable. The rows are the same, and with
// the catalogue no request leaves the machine.
#include <gtest/gtest.h>

#include <set>

#include "catalogue/lookup_folder_source.h"
#include "end_to_end_rig.h"
#include "model/tag_diff.h"
#include "pipeline/connection_wait.h"
#include "pipeline/match_pipeline.h"
#include "support/settings_store.h"
#include "testlib/catalogue_from_answers.h"
#include "testlib/log_capture.h"

namespace orv {
namespace {

using test::Json;
using Reply = test::HttpTestServer::Reply;
using Lines = std::vector<std::string>;

const std::string kCalexico = "Calexico";
const std::string kStudioTake = "9408b8ce-9b95-4fb0-ac70-595d054a15c6";     // Feast of Wire
const std::string kRoadAtlasTake = "cc5b461e-7ee4-46b9-959a-468fba47efa6";  // a compilation
const std::string kFM4Take = "89d8f933-7c31-47c6-8f80-4927e93e7896";        // Various Artists
const std::string kDungerTake = "6dbb03ca-e96a-47a1-ae2e-d7e28abd52ea";     // with Nicolai Dunger
const std::string kLiveTake = "0acb9792-0130-4b17-9334-1149551ed431";       // Stockholm 2003
const std::string kChristmas = "cb407601-d358-41cb-b4fc-9d7cd1bd1b41";      // Seasonal Shift

// The Stockholm take of the real sample, also on a live album of its own.
Json catalogueLiveTake() {
  Json r = test::sampleRecording(kLiveTake);
  const Json credit = r["artist-credit"];
  r["releases"].push_back(
      {{"id", "7e1f0c2d-3b4a-4c5d-9e6f-0a1b2c3d4e5f"},
       {"count", 1},
       {"title", "Live at the China Theatre"},
       {"status", "Official"},
       {"artist-credit", credit},
       {"release-group",
        {{"id", "2f3e4d5c-6b7a-3988-a7b6-c5d4e3f2a1b0"},
         {"title", "Live at the China Theatre"},
         {"primary-type", "Album"},
         {"secondary-types", {"Live"}}}},
       {"date", "2004-05-11"},
       {"media",
        Json::array(
            {{{"position", 1},
              {"track", Json::array({{{"id", "t-live-3"}, {"number", "3"}, {"length", 249000}}})},
              {"track-count", 12}}})}});
  return r;
}

// What a row shows, without the ids that only the web service has.
struct Shown {
  TagSet proposed;
  std::set<TagDiff::Field> changed;
  bool confident = false;
  std::optional<std::string> verdictTitle;
  // "<album>[ | kept <album>]" per option. The titles are left out: the
  // catalogue gives them in the database's style of writing ("Alone Again or
  // (Live ...)"), the web service as its editors wrote them.
  Lines options;
  std::optional<std::string> keptOwnArtistsAlbum;
  friend bool operator==(const Shown&, const Shown&) = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << "confident " << s.confident << ", verdict " << s.verdictTitle.value_or("-")
      << ", proposed album " << s.proposed.album.value_or("-") << ", options:";
  for (const auto& line : s.options) *os << "\n  " << line;
}

Shown shown(const MatchPipeline::Outcome& outcome) {
  const auto* identified = outcome.identified();
  EXPECT_TRUE(identified);
  if (!identified) return {};
  const auto& row = identified->row;
  Shown s;
  s.proposed = row.proposed;
  s.changed = {row.diff.changedFields.begin(), row.diff.changedFields.end()};
  s.confident = row.verdict.isConfident;
  if (row.verdict.candidate) s.verdictTitle = row.verdict.candidate->title;
  for (const auto& o : row.options) {
    std::string line = o.candidate.releaseGroupTitle.value_or("-");
    if (o.keptAlbum) line += " | kept " + *o.keptAlbum;
    s.options.push_back(line);
  }
  s.keptOwnArtistsAlbum = row.keptOwnArtistsAlbum;
  return s;
}

// One scenario: the song file, and the recordings every recording search of
// the web service answers with.
class CatalogueEndToEnd : public ::testing::Test {
 protected:
  std::string song(const std::string& name, double seconds,
                   const std::vector<std::pair<std::string, std::string>>& frames) {
    const std::string path = songs_.file(name);
    if (!test::makeTone(path, seconds)) throw std::runtime_error("ffmpeg could not make " + name);
    if (!frames.empty() && !test::setID3Frames(path, frames)) {
      throw std::runtime_error("mutagen could not tag " + name);
    }
    return path;
  }

  MatchPipeline::Settings settings(const test::HttpTestServer& server) {
    MatchPipeline::Settings s;
    s.musicBrainz.baseURL = server.url("");
    s.musicBrainz.contact = "tests@example.org";
    s.coverServices.fanartBaseURL = server.url("");
    s.coverServices.coverArtArchiveBaseURL = server.url("");
    s.coverServices.storeBaseURL = server.url("");
    s.clock = &clock_;
    s.allowLoopbackHttp = true;
    s.recognizer = std::make_shared<test::ScriptedRecognizer>();  // hears nothing
    s.userSettings = std::make_shared<InMemorySettingsStore>();
    return s;
  }

  // The row with the web client, and the recording searches it made.
  Shown withWebService(const std::string& path, const std::vector<Json>& recordings) {
    test::HttpTestServer web;
    web.route("/ws/2/recording", Reply::ok(test::searchAnswer(recordings)));
    const MatchPipeline pipeline = MatchPipeline::make(settings(web));
    const Shown row = shown(pipeline.process(path).outcome);
    webAsked = {};
    for (const auto& request : web.requests()) webAsked.push_back(request.target);
    return row;
  }

  // The row with the catalogue made from the same recordings. Every web
  // service's host is a loopback server that must hear nothing.
  Shown withCatalogue(const std::string& path, const std::vector<Json>& recordings) {
    test::TempDir folder;
    test::catalogueFromRecordings(recordings).write(folder.path());
    test::HttpTestServer webServices;
    MatchPipeline::Settings s = settings(webServices);
    s.userSettings->setString(std::string(LookupFolderSource::folderSetting), folder.path());
    const MatchPipeline pipeline = MatchPipeline::make(s);
    const auto processed = pipeline.process(path);
    EXPECT_TRUE(webServices.requests().empty());
    EXPECT_FALSE(processed.failure);
    return shown(processed.outcome);
  }

  // The row both ways, after the one search the web service was asked.
  Shown expectTheSameRows(const std::string& path, const std::vector<Json>& recordings,
                          const std::string& title, const std::string& artist) {
    const Shown web = withWebService(path, recordings);
    const Shown catalogue = withCatalogue(path, recordings);
    const std::string query = "recording:\"" + title + "\" AND artist:\"" + artist + "\"";
    MusicBrainzRequest::Settings service;
    service.baseURL = "";
    EXPECT_EQ(webAsked, Lines{MusicBrainzRequest(service).recordingSearchURL(query, 100)});
    EXPECT_EQ(catalogue, web);
    return catalogue;
  }

  test::LogCapture log_;
  test::TempDir songs_;
  FakeClock clock_{700000000.0};
  Lines webAsked;
};

TEST_F(CatalogueEndToEnd, TheFilesTagsFindTheSong) {
  const std::string path =
      song("Alone Again Or.mp3", 204.5,
           {{"TIT2", "Alone Again Or"}, {"TPE1", kCalexico}, {"TALB", "Feast of Wire"}});
  const Shown row =
      expectTheSameRows(path,
                        {test::sampleRecording(kStudioTake), test::sampleRecording(kRoadAtlasTake),
                         test::sampleRecording(kFM4Take)},
                        "Alone Again Or", kCalexico);
  // Nothing heard: the studio album first among the options, then the copies
  // nearest the file's length (Road Atlas at 209 s before FM4 at 195 s).
  EXPECT_FALSE(row.confident);
  EXPECT_TRUE(row.changed.empty());
  EXPECT_EQ(row.options, (Lines{"Feast of Wire", "Road Atlas 1998-2011", "FM4 Soundselection: 9"}));
}

TEST_F(CatalogueEndToEnd, TheFileNameFindsTheSong) {
  const std::string path = song("Calexico - Christmas All Over Again.mp3", 217, {});
  const Shown row = expectTheSameRows(path, {test::sampleRecording(kChristmas)},
                                      "Christmas All Over Again", kCalexico);
  EXPECT_EQ(row.proposed, TagSet{});
  EXPECT_EQ(row.options, Lines{"Seasonal Shift"});
}

TEST_F(CatalogueEndToEnd, ACompilationTrackKeepsItsVariousArtistsAlbum) {
  const std::string path = song("19 Alone Again Or.mp3", 195.2,
                                {{"TIT2", "Alone Again Or"},
                                 {"TPE1", kCalexico},
                                 {"TALB", "FM4 Soundselection: 9"},
                                 {"TPE2", "Various Artists"},
                                 {"TCMP", "1"},
                                 {"TRCK", "19/22"},
                                 {"TPOS", "1/2"}});
  const Shown row =
      expectTheSameRows(path, {test::sampleRecording(kFM4Take), test::sampleRecording(kDungerTake)},
                        "Alone Again Or", kCalexico);
  EXPECT_EQ(row.proposed.album, "FM4 Soundselection: 9");
  EXPECT_EQ(row.proposed.compilation, true);
  EXPECT_TRUE(row.changed.empty());
  EXPECT_EQ(row.options, (Lines{"FM4 Soundselection: 9", "We Don’t Care!"}));
}

TEST_F(CatalogueEndToEnd, ALiveTakeStaysOnItsLiveAlbum) {
  const std::string path = song("03 Alone Again Or (Live).mp3", 249,
                                {{"TIT2", "Alone Again Or (Live)"},
                                 {"TPE1", kCalexico},
                                 {"TALB", "Live at the China Theatre"},
                                 {"TRCK", "3"}});
  const Shown row =
      expectTheSameRows(path, {catalogueLiveTake()}, "Alone Again Or (Live)", kCalexico);
  EXPECT_EQ(row.proposed.album, "Live at the China Theatre");
  EXPECT_TRUE(row.changed.empty());
  EXPECT_EQ(row.options, Lines{"Live at the China Theatre"});
}

TEST_F(CatalogueEndToEnd, ACatalogueFolderNamedButMissingIsADatabaseThatDoesNotAnswer) {
  const std::string path =
      song("Alone Again Or.mp3", 204.5,
           {{"TIT2", "Alone Again Or"}, {"TPE1", kCalexico}, {"TALB", "Feast of Wire"}});
  test::TempDir drive;
  const std::string folder = drive.path() + "/catalogue";  // not mounted yet
  test::HttpTestServer webServices;
  MatchPipeline::Settings s = settings(webServices);
  s.userSettings->setString(std::string(LookupFolderSource::folderSetting), folder);
  const MatchPipeline pipeline = MatchPipeline::make(s);

  // The song waits, and the status line says so, instead of a silent "no match".
  const auto missing = pipeline.process(path);
  const auto* waiting = missing.outcome.waiting();
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->current.title, "Alone Again Or");
  EXPECT_EQ(missing.failure, UrlErrorCode::fileDoesNotExist);
  EXPECT_EQ(ConnectionWait::statusLine(waiting->kind, 1),
            "Can't reach the music database.  1 song is waiting and will be tried again "
            "automatically every 30 seconds.  Nothing was changed.");

  // Once the folder is there, the song is found in it.
  test::catalogueFromRecordings({test::sampleRecording(kStudioTake)}).write(folder);
  const auto found = pipeline.process(path);
  EXPECT_FALSE(found.failure);
  EXPECT_EQ(shown(found.outcome).options, Lines{"Feast of Wire"});
  EXPECT_TRUE(webServices.requests().empty());
}

TEST_F(CatalogueEndToEnd, ATitleOfAHundredThousandBlanksDoesNotHoldUpTheRun) {
  // The blanks stand inside the title: the tags are read trimmed.
  const std::string title = "Alone" + std::string(100'000, ' ') + "Again Or";
  const std::string blanks = song("blanks.mp3", 204.5, {{"TIT2", title}, {"TPE1", kCalexico}});
  const std::string next =
      song("Alone Again Or.mp3", 204.5,
           {{"TIT2", "Alone Again Or"}, {"TPE1", kCalexico}, {"TALB", "Feast of Wire"}});
  test::TempDir folder;
  test::catalogueFromRecordings({test::sampleRecording(kStudioTake)}).write(folder.path());
  test::HttpTestServer webServices;
  MatchPipeline::Settings s = settings(webServices);
  s.userSettings->setString(std::string(LookupFolderSource::folderSetting), folder.path());
  const MatchPipeline pipeline = MatchPipeline::make(s);

  std::vector<std::pair<std::string, MatchOutcome>> results;
  pipeline.run(
      {blanks, next}, [](std::size_t, std::size_t, const std::string&) {},
      [&](std::size_t, const std::string& url, const MatchOutcome& outcome) {
        results.emplace_back(url, outcome);
      });
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].first, blanks);
  const auto* first = results[0].second.identified();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->row.current.title == title);
  EXPECT_EQ(shown(results[0].second).options, Lines{"Feast of Wire"});
  EXPECT_EQ(results[1].first, next);
  EXPECT_EQ(shown(results[1].second).options, Lines{"Feast of Wire"});
}

TEST_F(CatalogueEndToEnd, ADemoIsFoundBesideTheAlbumTakeOnTheSameAlbum) {
  // One album holds the song and, on its second disc, its shorter demo; the
  // album take is on more of the album's releases.
  test::CatalogueFolder catalogue;
  catalogue.album({.group = "rg-havet",
                   .title = "Sånger om havet",
                   .credit = "Mira Lund",
                   .date = "2014",
                   .flags = "A",
                   .releases = 6,
                   .album = 6});
  catalogue.song({.artist = "Mira Lund",
                  .title = "Havet",
                  .group = "rg-havet",
                  .position = "1-04",
                  .lengths = {240},
                  .releases = 6,
                  .date = "2014"});
  catalogue.song({.artist = "Mira Lund",
                  .title = "Havet (demo)",
                  .group = "rg-havet",
                  .position = "2-01",
                  .lengths = {198},
                  .releases = 1,
                  .date = "2014"});
  test::TempDir folder;
  catalogue.write(folder.path());
  test::HttpTestServer webServices;
  MatchPipeline::Settings s = settings(webServices);
  s.userSettings->setString(std::string(LookupFolderSource::folderSetting), folder.path());
  const MatchPipeline pipeline = MatchPipeline::make(s);

  // The first option's title and album.
  const auto first = [&](const std::string& name, const std::string& title, double seconds) {
    const std::string path = song(name, seconds, {{"TIT2", title}, {"TPE1", "Mira Lund"}});
    const auto processed = pipeline.process(path);
    const auto* identified = processed.outcome.identified();
    if (!identified || identified->row.options.empty()) return std::string("no option");
    const Candidate& option = identified->row.options.front().candidate;
    return option.title.value_or("-") + " | " + option.releaseGroupTitle.value_or("-");
  };
  EXPECT_EQ(first("2-01 Havet (demo).mp3", "Havet (demo)", 198), "Havet (demo) | Sånger om havet");
  EXPECT_EQ(first("1-04 Havet.mp3", "Havet", 240), "Havet | Sånger om havet");
  EXPECT_TRUE(webServices.requests().empty());
}

}  // namespace
}  // namespace orv
