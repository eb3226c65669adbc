// The whole identification of one real song file, from what the recogniser
// hears through the real MusicBrainz client and a loopback server to the one
// review row: one scenario per kind of row, each with every request it made.
// No scenario asks the same URL twice (a retried answer aside): what the run
// asks again is answered from the client's memory.
#include <gtest/gtest.h>

#include <set>

#include "end_to_end_rig.h"
#include "matching/album_recovery.h"
#include "model/tag_diff.h"
#include "pipeline/match_pipeline.h"
#include "testlib/candidate_records.h"

namespace orv {
namespace {

using test::credit;
using test::hint;
using test::Json;
using test::release;
using test::releaseGroup;
using Reply = test::HttpTestServer::Reply;
using Lines = std::vector<std::string>;
using Fields = std::set<TagDiff::Field>;

const std::string kCalexico = "Calexico";
const std::string kCalexicoID = "5e372a49-5672-4fb8-ba14-18c90780c4f9";
// Recordings of the real search sample ("Alone Again Or" and others by Calexico).
const std::string kStudioTake = "9408b8ce-9b95-4fb0-ac70-595d054a15c6";     // Feast of Wire
const std::string kRoadAtlasTake = "cc5b461e-7ee4-46b9-959a-468fba47efa6";  // a compilation
const std::string kDungerTake = "6dbb03ca-e96a-47a1-ae2e-d7e28abd52ea";     // with Nicolai Dunger
const std::string kFM4Take = "89d8f933-7c31-47c6-8f80-4927e93e7896";        // Various Artists
const std::string kLiveTake = "0acb9792-0130-4b17-9334-1149551ed431";       // Stockholm 2003
const std::string kChristmas = "cb407601-d358-41cb-b4fc-9d7cd1bd1b41";      // Seasonal Shift
const std::string kFeastOfWire = "a22417bc-7068-3caa-8572-52af24a486eb";
// The recording of the real look-up sample ("Thinking Out Loud").
const std::string kThinking = "cb2cc207-8125-445c-9ef9-6ea44eee959a";
const std::string kSheeranID = "b8a7c51f-362c-4dcb-a259-bc6e0095f0a6";
const std::string kXGroup = "a7b3c1c4-52f1-3c9b-9f4c-3c2bd1f2c4a1";

const std::string kStudioOnly =
    " AND primarytype:album AND status:official AND NOT secondarytype:*";

std::string query(const std::string& title, const std::optional<std::string>& artist) {
  std::string q = "recording:\"" + title + "\"";
  if (artist) q += " AND artist:\"" + *artist + "\"";
  return q;
}

// --- Answers shaped after the real ones.

// The real look-up sample with the releases it has on the album x (2014 and
// its 2015 reissue) and on a Various Artists compilation.
Json thinkingOutLoud(bool onCompilation = true) {
  Json r = Json::parse(test::sharedAnswer("musicbrainz-picard/recording.json"));
  for (const char* unused : {"relations", "tags", "aliases"}) r.erase(unused);
  const Json sheeran = credit("Ed Sheeran", kSheeranID);
  const Json x = releaseGroup(kXGroup, "x", "Album");
  r["releases"] =
      Json::array({release("f8f9d0a2-0f0d-4d7e-9a4e-1b0f7d6c2b11", "x", "2014-06-20", x, sheeran, 1,
                           1, 11, 12, 281560),
                   release("0b1c6e7a-8a43-4a52-b6a3-3e0c0b6a9d22", "x (Wembley Edition)",
                           "2015-11-13", x, sheeran, 1, 1, 11, 16, 281560)});
  if (onCompilation) {
    r["releases"].push_back(release(
        "5d2e3c4b-7a61-4c1e-8f0a-2b9c8d7e6f33", "Now That's What I Call Music! 89", "2014-11-24",
        releaseGroup("c3d4e5f6-a7b8-3c9d-8e0f-1a2b3c4d5e6f", "Now That's What I Call Music! 89",
                     "Album", {"Compilation"}),
        credit("Various Artists", "89ad4ac3-39f7-470e-963a-56509c546377"), 1, 2, 1, 22, 281000));
  }
  return r;
}

// The Stockholm take of the real sample, also on a live album of its own.
Json liveTake() {
  Json r = test::sampleRecording(kLiveTake);
  r["releases"].push_back(release("7e1f0c2d-3b4a-4c5d-9e6f-0a1b2c3d4e5f",
                                  "Live at the China Theatre", "2004-05-11",
                                  releaseGroup("2f3e4d5c-6b7a-3988-a7b6-c5d4e3f2a1b0",
                                               "Live at the China Theatre", "Album", {"Live"}),
                                  credit(kCalexico, kCalexicoID), 1, 1, 3, 12, 249000));
  return r;
}

std::string isrcAnswer(const std::string& isrc, const Json& recording) {
  return Json{{"isrc", isrc}, {"recordings", Json::array({recording})}}.dump();
}

// --- What a row shows.

// "<recording id> | <album>" per option, " | kept <album>" for a kept album.
Lines optionLines(const IdentificationService::ReviewRow& row) {
  Lines lines;
  for (const auto& o : row.options) {
    std::string line =
        o.candidate.recordingID + " | " + o.candidate.releaseGroupTitle.value_or("-");
    if (o.keptAlbum) line += " | kept " + *o.keptAlbum;
    lines.push_back(line);
  }
  return lines;
}

Fields changed(const IdentificationService::ReviewRow& row) {
  return {row.diff.changedFields.begin(), row.diff.changedFields.end()};
}

void expectProposesNothing(const IdentificationService::ReviewRow& row) {
  EXPECT_FALSE(row.verdict.isConfident);
  EXPECT_FALSE(row.verdict.candidate);
  EXPECT_EQ(row.proposed, row.current);
  EXPECT_TRUE(row.diff.changedFields.empty());
}

// Every URL the client sent, in order, asked once.
void expectEachAskedOnce(const Lines& asked) {
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), asked.size());
}

TEST(IdentificationEndToEnd, AHeardISRCIsPickedEarlyAndProposedOnItsAlbum) {
  test::EndToEndRig rig;
  const std::string path = rig.song(
      "11 Thinking Out Loud.mp3", 281,
      {{"TIT2", "Thinking Out Loud"}, {"TPE1", "Ed Sheeran"}, {"TRCK", "11/12"}, {"TPOS", "1/1"}});
  const std::string isrc = "GBAHS1400099";
  rig.recognizer->heard = {hint("Thinking Out Loud", "Ed Sheeran", isrc),
                           hint("Thinking Out Loud", "Ed Sheeran", isrc)};
  const auto window = rig.window(path);
  const std::string titleSearch =
      rig.search(query("Thinking Out Loud", "Ed Sheeran") + rig.lengths(window));
  const std::string studioSearch =
      rig.search(query("Thinking Out Loud", "Ed Sheeran") + kStudioOnly + rig.lengths(window));
  const std::string editions = rig.inGroup(kXGroup, "Thinking Out Loud", window);
  rig.server.route(rig.isrc(isrc), Reply::ok(isrcAnswer(isrc, thinkingOutLoud())));
  rig.server.route(rig.lookup(kThinking), Reply::ok(test::lookupAnswer(thinkingOutLoud())));
  rig.server.route(titleSearch, Reply::ok(test::searchAnswer({thinkingOutLoud()})));
  rig.server.route(studioSearch, Reply::ok(test::searchAnswer({thinkingOutLoud(false)})));
  rig.server.route(editions, Reply::ok(test::searchAnswer({thinkingOutLoud(false)})));

  const auto row = rig.identify(path);

  EXPECT_EQ(rig.current.trackNumber, 11);
  EXPECT_EQ(rig.current.discNumber, 1);
  // The ISRC, the heard recording's look-up, the title search the album
  // stages make when none was made, the studio albums, x's editions.
  EXPECT_EQ(rig.asked(),
            (Lines{rig.isrc(isrc), rig.lookup(kThinking), titleSearch, studioSearch, editions}));
  expectEachAskedOnce(rig.asked());
  EXPECT_TRUE(row.verdict.isConfident);
  ASSERT_TRUE(row.verdict.candidate);
  EXPECT_EQ(row.verdict.candidate->recordingID, kThinking);
  TagSet proposed = rig.current;
  proposed.album = "x";
  proposed.releaseDate = "2014-06-20";
  proposed.year = 2014;
  EXPECT_EQ(row.proposed, proposed);  // title, artist, track and disc as the file has them
  EXPECT_EQ(changed(row),
            (Fields{TagDiff::Field::album, TagDiff::Field::releaseDate, TagDiff::Field::year}));
  EXPECT_EQ(optionLines(row), Lines{kThinking + " | x"});
  EXPECT_EQ(row.shazamHint, rig.recognizer->heard.front());
}

// Marlow's "Sea Songs" (2005), whose deluxe edition of 2006 adds a second
// disc of demos, and a best-of of 2010 that holds the album version only.
const std::string kMarlow = "Marlow";
const std::string kMarlowID = "4c9b6a21-3d0e-4f7a-8b5c-2e1d0f9a8b7c";
const std::string kSeaSongs = "6b1f4e2a-8c3d-4e5f-9a0b-1c2d3e4f5a6b";
const std::string kBestOf = "7c2a5f3b-9d4e-4f60-8b1c-2d3e4f5a6b7c";
const std::string kHarbour = "8d3b6a4c-0e5f-4a71-9c2d-3e4f5a6b7c8d";      // the album version
const std::string kHarbourDemo = "9e4c7b5d-1f6a-4b82-8d3e-4f5a6b7c8d9e";  // deluxe only

Json seaSongs() {
  return releaseGroup(kSeaSongs, "Sea Songs", "Album");
}

Json harbour() {
  const Json marlow = credit(kMarlow, kMarlowID);
  return test::recording(
      kHarbour, "Harbour", marlow, 203000, "2005-03-01",
      Json::array(
          {release("a1b2c3d4-0000-4000-8000-000000000001", "Sea Songs", "2005-03-01", seaSongs(),
                   marlow, 1, 1, 3, 10, 203000),
           release("a1b2c3d4-0000-4000-8000-000000000002", "Sea Songs (Deluxe Edition)",
                   "2006-11-10", seaSongs(), marlow, 1, 2, 3, 10, 203000),
           release("a1b2c3d4-0000-4000-8000-000000000003", "The Best of Marlow", "2010-05-07",
                   releaseGroup(kBestOf, "The Best of Marlow", "Album", {"Compilation"}), marlow, 1,
                   1, 5, 14, 203000)}));
}

Json harbourDemo() {
  const Json marlow = credit(kMarlow, kMarlowID);
  return test::recording(
      kHarbourDemo, "Harbour (Demo)", marlow, 200000, "2006-11-10",
      Json::array({release("a1b2c3d4-0000-4000-8000-000000000002", "Sea Songs (Deluxe Edition)",
                           "2006-11-10", seaSongs(), marlow, 2, 2, 1, 5, 200000)}));
}

// A demo that only the deluxe edition holds keeps the place it has there, not
// the album version's on the first edition; the album version keeps its own;
// and an album offered by name that does not hold the demo offers it no place.
TEST(IdentificationEndToEnd, ADemoOnlyOnTheDeluxeEditionKeepsItsDeluxePlace) {
  test::EndToEndRig rig;
  MatchPipeline::Parts parts;
  parts.identify = [&rig](const std::string& url, const TagSet& current) {
    return rig.service.identify(url, current);
  };
  parts.tagEngine = std::make_shared<FileTagEngine>();
  parts.albumBrowser = rig.client;
  parts.clock = &rig.clock;
  const MatchPipeline pipeline(parts);

  struct Song {
    std::string file;
    double seconds;
    std::string title;
    std::string track;
    std::string disc;
    std::string isrc;
    Json recording;
    AlbumTrackPlace place;
  };
  const Song songs[] = {
      {"2-01 Harbour (Demo).mp3",
       200,
       "Harbour (Demo)",
       "1/5",
       "2/2",
       "GBXYZ0600001",
       harbourDemo(),
       {.disc = 2, .discTotal = 2, .track = 1, .trackTotal = 5}},
      {"03 Harbour.mp3",
       203,
       "Harbour",
       "3/10",
       "1/1",
       "GBXYZ0500003",
       harbour(),
       {.disc = 1, .discTotal = 1, .track = 3, .trackTotal = 10}},
  };
  for (const Song& song : songs) {
    SCOPED_TRACE(song.title);
    const std::string path = rig.song(
        song.file, song.seconds,
        {{"TIT2", song.title}, {"TPE1", kMarlow}, {"TRCK", song.track}, {"TPOS", song.disc}});
    rig.recognizer->heard = {hint(song.title, kMarlow, song.isrc),
                             hint(song.title, kMarlow, song.isrc)};
    const auto window = rig.window(path);
    const std::string id = song.recording["id"];
    rig.server.route(rig.isrc(song.isrc), Reply::ok(isrcAnswer(song.isrc, song.recording)));
    rig.server.route(rig.lookup(id), Reply::ok(test::lookupAnswer(song.recording)));
    const std::string titleSearch = rig.search(query("Harbour", kMarlow) + rig.lengths(window));
    const std::string studioSearch =
        rig.search(query("Harbour", kMarlow) + kStudioOnly + rig.lengths(window));
    const std::string onAlbum = rig.inGroup(kSeaSongs, "Harbour", window);
    rig.server.route(titleSearch, Reply::ok(test::searchAnswer({song.recording})));
    rig.server.route(studioSearch, Reply::ok(test::searchAnswer({song.recording})));
    // The album's search for the title finds both recordings in either window.
    rig.server.route(onAlbum, Reply::ok(test::searchAnswer({harbour(), harbourDemo()})));

    const std::size_t before = rig.asked().size();
    const ProcessedFile processed = pipeline.process(path);
    const auto* identified = processed.outcome.identified();
    ASSERT_TRUE(identified);
    const auto& row = identified->row;
    ASSERT_TRUE(row.verdict.isConfident);
    EXPECT_EQ(row.verdict.candidate->recordingID, id);
    EXPECT_EQ(row.proposed.album, "Sea Songs");
    EXPECT_EQ(row.proposed.trackNumber, song.place.track);
    EXPECT_EQ(row.proposed.trackTotal, song.place.trackTotal);
    EXPECT_EQ(row.proposed.discNumber, song.place.disc);
    EXPECT_EQ(row.proposed.discTotal, song.place.discTotal);
    const Lines all = rig.asked();
    const Lines asked(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(asked,
              (Lines{rig.isrc(song.isrc), rig.lookup(id), titleSearch, studioSearch, onAlbum}));
  }
  expectEachAskedOnce(rig.asked());

  // The album check offers both titles on the best-of by name: the album
  // version gets its place there; the demo, which the best-of does not hold,
  // gets none.
  const AlbumRef bestOf{.id = kBestOf,
                        .title = "The Best of Marlow",
                        .artistName = kMarlow,
                        .isCompilation = true,
                        .date = "2010-05-07"};
  for (double seconds : {200.0, 203.0}) {
    rig.server.route(rig.inGroup(kBestOf, "Harbour", HintStages::searchWindow(seconds)),
                     Reply::ok(test::searchAnswer({harbour()})));
  }
  const auto demoOption = AlbumRecovery::option(bestOf, "Harbour (Demo)", kMarlow);
  const auto albumOption = AlbumRecovery::option(bestOf, "Harbour", kMarlow);
  EXPECT_EQ(pipeline.albumTrackPlace(kBestOf, demoOption.candidate, 200.0), std::nullopt);
  EXPECT_EQ(pipeline.albumTrackPlace(kBestOf, albumOption.candidate, 203.0),
            (AlbumTrackPlace{.disc = 1, .discTotal = 1, .track = 5, .trackTotal = 14}));
}

TEST(IdentificationEndToEnd, AHeardTitleIsFoundOnItsStudioAlbumRatherThanACompilation) {
  test::EndToEndRig rig;
  const std::string path =
      rig.song("06 Alone Again Or.mp3", 204.5,
               {{"TIT2", "Alone Again Or"}, {"TPE1", kCalexico}, {"TRCK", "6"}});
  rig.recognizer->heard = {hint("Alone Again Or", kCalexico), hint("Alone Again Or", kCalexico)};
  const auto window = rig.window(path);
  const std::string titleSearch =
      rig.search(query("Alone Again Or", kCalexico) + rig.lengths(window));
  const std::string studioSearch =
      rig.search(query("Alone Again Or", kCalexico) + kStudioOnly + rig.lengths(window));
  // What the real search answered that lies in the window.
  rig.server.route(titleSearch,
                   Reply::ok(test::searchAnswer({test::sampleRecording(kRoadAtlasTake),
                                                 test::sampleRecording(kStudioTake),
                                                 test::sampleRecording(kDungerTake)})));
  for (const std::string& id : {kRoadAtlasTake, kStudioTake, kDungerTake}) {
    rig.server.route(rig.lookup(id), Reply::ok(test::lookupAnswer(test::sampleRecording(id),
                                                                  {{kFeastOfWire, "2003-02-18"}})));
  }
  rig.server.route(studioSearch,
                   Reply::ok(test::searchAnswer({test::sampleRecording(kStudioTake)})));

  const auto row = rig.identify(path);

  // The title copies completed in steady order, then the studio albums.
  EXPECT_EQ(rig.asked(), (Lines{titleSearch, rig.lookup(kStudioTake), rig.lookup(kDungerTake),
                                rig.lookup(kRoadAtlasTake), studioSearch}));
  expectEachAskedOnce(rig.asked());
  EXPECT_TRUE(row.verdict.isConfident);
  ASSERT_TRUE(row.verdict.candidate);
  EXPECT_EQ(row.verdict.candidate->recordingID, kStudioTake);
  TagSet proposed = rig.current;
  proposed.album = "Feast of Wire";
  proposed.releaseDate = "2003-02-18";
  proposed.year = 2003;
  EXPECT_EQ(row.proposed, proposed);
  EXPECT_EQ(changed(row),
            (Fields{TagDiff::Field::album, TagDiff::Field::releaseDate, TagDiff::Field::year}));
  EXPECT_EQ(optionLines(row),
            (Lines{kStudioTake + " | Feast of Wire", kRoadAtlasTake + " | Road Atlas 1998-2011",
                   kDungerTake + " | We Don’t Care!"}));
}

TEST(IdentificationEndToEnd, ALiveTakeStaysOnItsLiveAlbum) {
  test::EndToEndRig rig;
  const std::string path = rig.song("03 Alone Again Or (Live).mp3", 249,
                                    {{"TIT2", "Alone Again Or (Live)"},
                                     {"TPE1", kCalexico},
                                     {"TALB", "Live at the China Theatre"},
                                     {"TRCK", "3"}});
  rig.recognizer->heard = {hint("Alone Again Or (Live)", kCalexico),
                           hint("Alone Again Or (Live)", kCalexico)};
  const auto window = rig.window(path);
  const std::string titleSearch =
      rig.search(query("Alone Again Or", kCalexico) + rig.lengths(window));
  const std::string studioSearch =
      rig.search(query("Alone Again Or", kCalexico) + kStudioOnly + rig.lengths(window));
  rig.server.route(titleSearch, Reply::ok(test::searchAnswer({liveTake()})));
  rig.server.route(rig.lookup(kLiveTake), Reply::ok(test::lookupAnswer(liveTake())));
  rig.server.route(studioSearch, Reply::ok(test::searchAnswer({})));

  const auto row = rig.identify(path);

  EXPECT_EQ(rig.asked(), (Lines{titleSearch, rig.lookup(kLiveTake), studioSearch}));
  expectEachAskedOnce(rig.asked());
  EXPECT_TRUE(row.verdict.isConfident);
  ASSERT_TRUE(row.verdict.candidate);
  EXPECT_EQ(row.verdict.candidate->recordingID, kLiveTake);
  TagSet proposed = rig.current;
  proposed.title = "Alone Again Or (Live at China Theatre Stockholm, 04.25.2003)";
  EXPECT_EQ(row.proposed, proposed);  // the album kept
  EXPECT_EQ(changed(row), Fields{TagDiff::Field::title});
  EXPECT_EQ(optionLines(row), Lines{kLiveTake + " | Live at the China Theatre"});
}

TEST(IdentificationEndToEnd, ACompilationTrackKeepsItsVariousArtistsAlbum) {
  test::EndToEndRig rig;
  const std::string path = rig.song("19 Alone Again Or.mp3", 195.2,
                                    {{"TIT2", "Alone Again Or"},
                                     {"TPE1", kCalexico},
                                     {"TALB", "FM4 Soundselection: 9"},
                                     {"TPE2", "Various Artists"},
                                     {"TCMP", "1"},
                                     {"TRCK", "19/22"},
                                     {"TPOS", "1/2"}});
  const std::string isrc = "DEA620300519";
  rig.recognizer->heard = {hint("Alone Again Or", kCalexico, isrc),
                           hint("Alone Again Or", kCalexico, isrc)};
  const auto window = rig.window(path);
  const std::string titleSearch =
      rig.search(query("Alone Again Or", kCalexico) + rig.lengths(window));
  const std::string studioSearch =
      rig.search(query("Alone Again Or", kCalexico) + kStudioOnly + rig.lengths(window));
  rig.server.route(rig.isrc(isrc), Reply::ok(isrcAnswer(isrc, test::sampleRecording(kFM4Take))));
  rig.server.route(rig.lookup(kFM4Take),
                   Reply::ok(test::lookupAnswer(test::sampleRecording(kFM4Take))));
  rig.server.route(titleSearch,
                   Reply::ok(test::searchAnswer(
                       {test::sampleRecording(kFM4Take), test::sampleRecording(kDungerTake)})));
  // The studio take lies outside the window: no studio album holds this cut.
  rig.server.route(studioSearch, Reply::ok(test::searchAnswer({})));

  const auto row = rig.identify(path);

  // The album stages' studio search and the album cut's are one question:
  // the second is answered from the client's memory.
  EXPECT_EQ(rig.asked(), (Lines{rig.isrc(isrc), rig.lookup(kFM4Take), titleSearch, studioSearch}));
  expectEachAskedOnce(rig.asked());
  EXPECT_TRUE(row.verdict.isConfident);
  ASSERT_TRUE(row.verdict.candidate);
  EXPECT_EQ(row.verdict.candidate->recordingID, kFM4Take);
  EXPECT_EQ(row.proposed, rig.current);
  EXPECT_EQ(row.proposed.album, "FM4 Soundselection: 9");
  EXPECT_EQ(row.proposed.albumArtist, "Various Artists");
  EXPECT_EQ(row.proposed.compilation, true);
  EXPECT_TRUE(row.diff.changedFields.empty());
  EXPECT_EQ(optionLines(row),
            (Lines{kFM4Take + " | FM4 Soundselection: 9", kDungerTake + " | We Don’t Care!"}));
}

// The options the real search sample gives for the file's tags and its
// 204.5 s: the studio album's take of its length first, then by score and,
// within a score, by closeness to the file's length (other songs on studio
// albums, far off it, no longer lead the song's other copies).
const Lines kTagOptions = {
    kStudioTake + " | Feast of Wire",
    kRoadAtlasTake + " | Road Atlas 1998-2011",
    kFM4Take + " | FM4 Soundselection: 9",
    kDungerTake + " | We Don’t Care!",
    kChristmas + " | Seasonal Shift",
    "dda4f921-8066-4275-b9a7-dee9b289be8b | Road Atlas 1998-2011",
    "51df45e1-c26f-462a-9525-e834a703abec | Aerocalexico",
    "c55783d6-f68b-409c-b923-e8a3511e8f45 | Convict Pool",
};

TEST(IdentificationEndToEnd, NothingHeardTheFilesTagsFindTheSong) {
  test::EndToEndRig rig;
  const std::string path =
      rig.song("Alone Again Or.mp3", 204.5,
               {{"TIT2", "Alone Again Or"}, {"TPE1", kCalexico}, {"TALB", "Feast of Wire"}});
  const std::string seeded = rig.search(query("Alone Again Or", kCalexico));
  rig.server.route(seeded, Reply::ok(test::sharedAnswer("musicbrainz-ws2/recording-search.json")));

  const auto row = rig.identify(path);

  EXPECT_EQ(rig.asked(), Lines{seeded});
  expectEachAskedOnce(rig.asked());
  expectProposesNothing(row);
  EXPECT_EQ(optionLines(row), kTagOptions);
  EXPECT_FALSE(row.shazamHint);
}

TEST(IdentificationEndToEnd, NothingHeardAndNoTagsTheFileNameFindsTheSong) {
  test::EndToEndRig rig;
  const std::string path = rig.song("Calexico - Christmas All Over Again.mp3", 217, {});
  const std::string seeded = rig.search(query("Christmas All Over Again", kCalexico));
  rig.server.route(seeded, Reply::ok(test::searchAnswer({test::sampleRecording(kChristmas)})));

  const auto row = rig.identify(path);

  EXPECT_EQ(rig.current, TagSet{});
  EXPECT_EQ(rig.asked(), Lines{seeded});
  expectEachAskedOnce(rig.asked());
  expectProposesNothing(row);
  EXPECT_EQ(optionLines(row), Lines{kChristmas + " | Seasonal Shift"});
}

// A ripper's placeholders are no tags: the file's name is searched.
TEST(IdentificationEndToEnd, NothingHeardARippersPlaceholdersLeaveTheSearchToTheFileName) {
  test::EndToEndRig rig;
  const std::string path =
      rig.song("07 Calexico - Christmas All Over Again.mp3", 217,
               {{"TIT2", "Track 07"}, {"TPE1", "Unknown Artist"}, {"TALB", "Unknown Album"}});
  const std::string seeded = rig.search(query("Christmas All Over Again", kCalexico));
  rig.server.route(seeded, Reply::ok(test::searchAnswer({test::sampleRecording(kChristmas)})));

  const auto row = rig.identify(path);

  EXPECT_EQ(rig.current.title, "Track 07");
  EXPECT_EQ(rig.asked(), Lines{seeded});
  expectProposesNothing(row);
  EXPECT_EQ(optionLines(row), Lines{kChristmas + " | Seasonal Shift"});
}

TEST(IdentificationEndToEnd, TwoBusyAnswersAreRetriedIntoTheSameRow) {
  test::EndToEndRig rig;
  const std::string path =
      rig.song("Alone Again Or.mp3", 204.5,
               {{"TIT2", "Alone Again Or"}, {"TPE1", kCalexico}, {"TALB", "Feast of Wire"}});
  const std::string seeded = rig.search(query("Alone Again Or", kCalexico));
  rig.server.script(seeded,
                    {Reply::withStatus(503), Reply::withStatus(503),
                     Reply::ok(test::sharedAnswer("musicbrainz-ws2/recording-search.json"))});

  const auto row = rig.identify(path);

  EXPECT_EQ(rig.asked(), (Lines{seeded, seeded, seeded}));
  expectProposesNothing(row);
  EXPECT_EQ(optionLines(row), kTagOptions);
  EXPECT_TRUE(rig.reach->gotAnswer());
  EXPECT_FALSE(rig.reach->firstFailure());
}

TEST(IdentificationEndToEnd, AnUnreachableServiceStillGivesOneRowAndTheRecordHoldsTheFailure) {
  test::EndToEndRig rig(false);
  const std::string path =
      rig.song("Alone Again Or.mp3", 204.5, {{"TIT2", "Alone Again Or"}, {"TPE1", kCalexico}});
  const ShazamHint heard = hint("Alone Again Or", kCalexico, "DEA620300519");
  rig.recognizer->heard = {heard, heard};

  const auto row = rig.identify(path);

  // Every question fails and counts as an empty answer: the ISRC, the title
  // search, then the fallback's search of the tags and its search by title
  // alone within the window.
  const Lines attempts = rig.loader->urls();
  ASSERT_EQ(attempts.size(), 4u);
  EXPECT_NE(attempts[0].find("/ws/2/isrc/DEA620300519"), std::string::npos);
  expectEachAskedOnce(attempts);
  EXPECT_TRUE(rig.server.requests().empty());
  expectProposesNothing(row);
  EXPECT_TRUE(row.options.empty());
  EXPECT_EQ(row.shazamHint, heard);
  EXPECT_FALSE(rig.reach->gotAnswer());
  EXPECT_EQ(rig.reach->firstFailure(), UrlErrorCode::cannotConnectToHost);
}

}  // namespace
}  // namespace orv
