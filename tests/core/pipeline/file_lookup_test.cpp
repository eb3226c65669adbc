// One file's look-up: reading, identification, the waiting test, the filling
// of album date, track place, kept album and genre, the artist's own album
// and the cover, with their questions and traces.

#include <gtest/gtest.h>

#include "pipeline/match_pipeline.h"
#include "pipeline_rig.h"
#include "testlib/audio_tools.h"
#include "web/network_reach.h"

namespace orv {
namespace {

using test::kGroup;
using test::kRecording;
using test::nightDrive;
using test::PipelineRig;
using test::rowFor;
using test::TraceOn;
using Reply = test::HttpTestServer::Reply;
using Code = UrlErrorCode;
using Kind = ConnectionWait::Kind;

// The one path the look-up tests read. Its last part, "Night Drive.mp3", is the first field of the
// date and place trace lines checked below.
const std::string kFile = "/music/Night Drive.mp3";

// The file's own tags. The lower-case title and the album "Old Songs" both differ from the usual
// proposal, and year, genre and track numbers stay empty, so a later step has room to fill them.
TagSet fileTags() {
  TagSet tags;
  tags.title = "night drive";
  tags.artist = "The Quiet Hours";
  tags.album = "Old Songs";
  return tags;
}

// Changes only title and album and keeps the rest of the tags passed in. A test that gives the
// file a year, genre or picture must pass those same tags here, otherwise the proposal lacks them
// and the diff shows a change the test did not mean.
TagSet lanternsProposal(TagSet tags = fileTags()) {
  tags.title = "Night Drive";
  tags.album = "Lanterns";
  return tags;
}

// The store's answer: the song on "Lanterns" in the genre "Alternative".
std::string storeAnswer() {
  // The length is in milliseconds: 241000 is the same 241 seconds that the place question carries.
  return R"({"resultCount":1,"results":[{"wrapperType":"track","kind":"song",)"
         R"("artistName":"The Quiet Hours","collectionName":"Lanterns","trackName":"Night Drive",)"
         R"("primaryGenreName":"Alternative","trackTimeMillis":241000,"country":"USA"}]})";
}

// The fake database's log entry for a place question: album, recording, title and length in
// seconds, joined by bars. A script for the question is keyed by the text between the parentheses
// alone.
std::string placeCall(const std::string& title = "Night Drive") {
  return "albumTrackPlace(" + kGroup + "|" + kRecording + "|" + title + "|241)";
}

// Each test gets a rig of its own, but the cases of a table inside one test share it. Logs and
// settings therefore carry over from case to case and have to be cleared, set again or compared by
// difference.
class FileLookupTest : public ::testing::Test {
 protected:
  // Registered up front, so reading succeeds unless a test erases the entry or replaces it with
  // other tags.
  FileLookupTest() { rig.tags->files[kFile] = fileTags(); }

  // The row identification gives for the file.
  void identifyAs(IdentificationService::ReviewRow row) {
    // The row is copied into the function, so a temporary may be passed and repeated look-ups give
    // the same row. The path and tags handed in by the pipeline are ignored, so a test must itself
    // keep the row's current tags equal to the tags stored in the rig.
    rig.identify = [row](const std::string&, const TagSet&) { return row; };
  }

  // Calls process() and not run(), so the outcome is the look-up's own verdict, before the retry
  // and hold rules of a run can change it.
  ProcessedFile lookUp() { return rig.pipeline().process(kFile); }

  PipelineRig rig;
};

// The two failures differ in how far the look-up came. A file that cannot be read fails without
// tags and before identification; one that fails during identification still reports the tags
// already read.
TEST_F(FileLookupTest, FilesThatCannotBeReadOrMeasuredFail) {
  rig.tags->files.erase(kFile);
  ProcessedFile unreadable = lookUp();
  ASSERT_TRUE(unreadable.outcome.failed());
  EXPECT_EQ(unreadable.outcome.failed()->reason,
            "Could not read or write tags: " + kFile + ": no tags");
  // Nothing was read, so there are no tags to hand on.
  EXPECT_FALSE(unreadable.outcome.failed()->current);
  EXPECT_EQ(rig.identified, 0);

  rig.tags->files[kFile] = fileTags();
  rig.identify = [](const std::string&, const TagSet&) -> IdentificationService::ReviewRow {
    // The message of the thrown error becomes the failure's reason word for word, and the
    // exception does not leave process().
    throw OrvellionError::unreadableAudio("The song could not be measured.");
  };
  ProcessedFile unmeasured = lookUp();
  ASSERT_TRUE(unmeasured.outcome.failed());
  EXPECT_EQ(unmeasured.outcome.failed()->reason, "The song could not be measured.");
  EXPECT_EQ(unmeasured.outcome.failed()->current, fileTags());
  // The log was not cleared between the halves, so this covers both: neither failure led to a
  // database question.
  EXPECT_TRUE(rig.db->calls().empty());
}

// Identification that met the network as a web client would, recording into
// the file's record, and found nothing.
TEST_F(FileLookupTest, ASongWaitsOnlyWhenNothingAnsweredAndTheDatabaseFailed) {
  // One network history for a file and what must come of it. The kind of wait and the failure kept
  // for the run are expected separately, since a song can be identified and still carry a failure.
  struct Case {
    const char* name;
    std::vector<std::pair<Code, NetworkReach::Service>> failures;
    bool answered;  // e.g. one answer remembered from an earlier file
    bool withOption;
    bool online;
    std::optional<Kind> waits;  // absent: identified
    std::optional<Code> failureForTheRun;
  };
  // The service decides whether a failure counts: the same sort of error makes a song wait when it
  // comes from the music database and is ignored when it comes from another service.
  const auto database = NetworkReach::Service::musicDatabase;
  const auto other = NetworkReach::Service::other;
  // A wait needs a database failure, no answer and no option; the fourth and fifth cases each
  // break one of these and are identified. "Not connected" is offline whatever the system says,
  // while "host not found" is offline only if the system is offline too. A cancellation leaves no
  // failure at all.
  const Case cases[] = {
      {"not connected",
       {{Code::notConnectedToInternet, database}},
       false,
       false,
       true,
       Kind::offline,
       Code::notConnectedToInternet},
      {"host not found while online",
       {{Code::cannotFindHost, database}},
       false,
       false,
       true,
       Kind::unreachable,
       Code::cannotFindHost},
      {"host not found while the system is offline",
       {{Code::cannotFindHost, database}},
       false,
       false,
       false,
       Kind::offline,
       Code::cannotFindHost},
      {"one answer remembered",
       {{Code::timedOut, database}},
       true,
       false,
       true,
       std::nullopt,
       Code::timedOut},
      {"an option found",
       {{Code::timedOut, database}},
       false,
       true,
       true,
       std::nullopt,
       Code::timedOut},
      {"only cancellations",
       {{Code::cancelled, database}},
       false,
       false,
       true,
       std::nullopt,
       std::nullopt},
      {"only another service failed",
       {{Code::cannotConnectToHost, other}},
       false,
       false,
       true,
       std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, because the third one leaves the shared path offline.
    rig.path->setOnline(c.online);
    // Holding the case by reference is enough, since the function is called only by the look-up
    // further down in the same turn of the loop.
    rig.identify = [&c](const std::string& url, const TagSet& current) {
      // The record belonging to the file being processed. What is noted here comes back as the
      // file's reached and failure values.
      auto record = NetworkReach::current();
      for (const auto& [code, service] : c.failures) record->noteFailure(code, service);
      if (c.answered) record->setGotAnswer();
      auto row = IdentificationService::ReviewRow::proposingNothing(url, current, {}, {}, {});
      // One weak option is enough to keep the song from waiting; the row need not be confident.
      if (c.withOption) row.options.push_back({nightDrive(), 0.4, std::nullopt});
      return row;
    };
    ProcessedFile file = lookUp();
    // Reached follows the answer flag alone. In the "option found" case the song is identified
    // although nothing was reached.
    EXPECT_EQ(file.reached, c.answered);
    EXPECT_EQ(file.failure, c.failureForTheRun);
    if (c.waits) {
      ASSERT_TRUE(file.outcome.waiting());
      EXPECT_EQ(file.outcome.waiting()->kind, *c.waits);
      // A waiting song carries the tags that were read, so it can still be shown by them.
      EXPECT_EQ(file.outcome.waiting()->current, fileTags());
    } else {
      EXPECT_TRUE(file.outcome.identified());
    }
  }
}

// The full path for a confident row whose album changes from "Old Songs" to "Lanterns": each
// question is answered, and row, picture, order of questions and traces are checked together.
TEST_F(FileLookupTest, AMovedSongGetsItsAlbumDatePlaceGenreAndCover) {
  TagSet current = fileTags();
  // An old year on the file, which has to give way to the 2004 of the new album's date.
  current.year = 1999;
  IdentificationService::ReviewRow row =
      rowFor(kFile, current, lanternsProposal(current), nightDrive());
  // A second place that holds the candidate, so the test can see that the date reaches the options
  // as well as the verdict.
  row.options.push_back({nightDrive(), 0.5, std::nullopt});
  identifyAs(row);
  rig.db->script<std::optional<std::string>>("firstReleaseDate")
      .on(kGroup, std::optional<std::string>("2004-03-02"));
  // The four numbers are disc 1 of 1 and track 3 of 12, which the traces print as "3/12 disc 1/1".
  rig.db->script<std::optional<AlbumTrackPlace>>("albumTrackPlace")
      .on(kGroup + "|" + kRecording + "|Night Drive|241",
          std::optional(AlbumTrackPlace{1, 1, 3, 12}));
  rig.server.route("/search", Reply::ok(storeAnswer()));
  test::TempDir work;
  // A generated picture of 600 by 600 serves as the cover, and the check below stops the test
  // early if it could not be made.
  const auto jpeg = test::makeNoisePicture("JPEG", 600, 600, work.path());
  ASSERT_FALSE(jpeg.empty());
  Reply picture = Reply::ok(std::string(jpeg.begin(), jpeg.end()));
  picture.contentType = "image/jpeg";
  rig.server.route("/release-group/" + kGroup + "/front", picture);
  // The traces must be on before the look-up, since their text is compared afterwards.
  TraceOn dates(MatchPipeline::albumDateTraceVariable);
  TraceOn places(MatchPipeline::trackPlaceTraceVariable);
  TraceOn lookups(MatchPipeline::trackLookupTraceVariable);

  ProcessedFile file = lookUp();
  ASSERT_TRUE(file.outcome.identified());
  const auto& found = *file.outcome.identified();
  EXPECT_EQ(found.row.proposed.releaseDate, "2004-03-02");
  // The year comes from the date: "2004-03-02" gives 2004, and the proposal no longer holds 1999.
  EXPECT_EQ(found.row.proposed.year, 2004);
  EXPECT_EQ(found.row.proposed.trackNumber, 3);
  EXPECT_EQ(found.row.proposed.trackTotal, 12);
  EXPECT_EQ(found.row.proposed.genre, "Alternative");
  EXPECT_TRUE(found.row.diff.contains(TagDiff::Field::year));
  EXPECT_TRUE(found.row.diff.contains(TagDiff::Field::genre));
  // The date went into the verdict's candidate and into every option.
  EXPECT_EQ(found.row.verdict.candidate->releaseDate, "2004-03-02");
  for (const auto& option : found.row.options) {
    EXPECT_EQ(option.candidate.releaseGroups.at(0).firstReleaseDate, "2004-03-02");
  }
  EXPECT_FALSE(found.row.keptOwnArtistsAlbum);
  ASSERT_TRUE(found.artwork);
  EXPECT_EQ(found.artwork->pictureType, Artwork::PictureType::frontCover);
  // False because the cover search was answered. The flag is for a search that got no answer, not
  // for one that found no picture.
  EXPECT_FALSE(found.coverUnanswered);
  EXPECT_TRUE(file.reached);
  EXPECT_FALSE(file.failure);

  // Date, then place; a moved song's album is not checked as a kept album,
  // and the own-album test asks nothing for a song that changes albums.
  const auto calls = rig.db->calls();
  // Stops the test before the two index accesses below if fewer questions were asked.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "firstReleaseDate(" + kGroup + ")");
  EXPECT_EQ(calls[1], placeCall());
  for (const auto& call : calls) {
    EXPECT_EQ(call.find("albumEditions"), std::string::npos) << call;
    EXPECT_EQ(call.find("artistMBID"), std::string::npos) << call;
  }
  EXPECT_EQ(dates.text(), "Night Drive.mp3\tLanterns\t" + kGroup + "\t2004-03-02\n");
  EXPECT_EQ(places.text(), "Night Drive.mp3\tLanterns\t" + kGroup + "\t3/12 disc 1/1\n");
  // This trace starts with the two ids and has no file name, unlike the date and place traces.
  EXPECT_EQ(lookups.text(),
            kGroup + "\t" + kRecording + "\tNight Drive\tLanterns\t3/12 disc 1/1\n");
}

// An unanswered question must not spoil the look-up: the song stays identified, its row is
// unchanged, and only the traces tell what happened. The date question has no script here and
// yields no date.
TEST_F(FileLookupTest, UnansweredQuestionsLeaveTheRowAsItWasAndAreTraced) {
  IdentificationService::ReviewRow row =
      rowFor(kFile, fileTags(), lanternsProposal(), nightDrive(), /*confident=*/false);
  identifyAs(row);
  // Any place question fails with the offline error, whatever its arguments.
  rig.db->script<std::optional<AlbumTrackPlace>>("albumTrackPlace")
      .otherwise({OrvellionError::offline()});
  TraceOn dates(MatchPipeline::albumDateTraceVariable);
  TraceOn lookups(MatchPipeline::trackLookupTraceVariable);

  ProcessedFile file = lookUp();
  ASSERT_TRUE(file.outcome.identified());
  // Comparing the whole row also catches a field that was filled halfway or a diff that was
  // recomputed.
  EXPECT_EQ(file.outcome.identified()->row, row);
  EXPECT_FALSE(file.outcome.identified()->artwork);  // not confident: no cover asked
  EXPECT_TRUE(rig.server.requests().empty());        // nor a genre
  // A missing date is written as "-". The look-up trace below adds ERROR and the message after its
  // own "-", which tells a failed question from an empty answer.
  EXPECT_EQ(dates.text(), "Night Drive.mp3\tLanterns\t" + kGroup + "\t-\n");
  EXPECT_EQ(lookups.text(), kGroup + "\t" + kRecording + "\tNight Drive\tLanterns\t-\tERROR " +
                                OrvellionError::offline().message() + "\n");

  // A candidate with a date of its own asks for none and writes no line.
  Candidate dated = nightDrive();
  dated.releaseDate = "2004";
  identifyAs(rowFor(kFile, fileTags(), lanternsProposal(), dated, false));
  // Without this the log would still hold the questions of the first look-up.
  rig.db->clearCalls();
  lookUp();
  EXPECT_EQ(rig.db->calls(), (std::vector<std::string>{placeCall()}));
  // Still the single line of the first look-up, so the second added nothing.
  EXPECT_EQ(dates.text(), "Night Drive.mp3\tLanterns\t" + kGroup + "\t-\n");
}

// Here the file already has the album "Lanterns". Its place is then taken from the album's
// editions and not from the place question used for a song that moves to another album.
TEST_F(FileLookupTest, AKeptAlbumGetsItsPlaceAndOnlyAFileWithoutYearItsDate) {
  AlbumTrackNumbers::Entry entry;
  entry.recordingID = kRecording;
  entry.recordingTitle = "Night Drive";
  entry.recordingLength = 241;
  entry.releaseGroupID = kGroup;
  entry.status = "Official";
  entry.date = "2004-03-02";
  // Track 3 of 12, which must replace the 7 the file carries.
  entry.place = AlbumTrackPlace{1, 1, 3, 12};
  rig.db->script<std::vector<AlbumTrackNumbers::Entry>>("albumEditions")
      .otherwise({std::vector{entry}});
  // Unlike the place question, this one names no recording: album, title and length only.
  const std::string editions = "albumEditions(" + kGroup + "|Night Drive|241)";

  // The calls are compared in order, so an unneeded question fails a case just as a missing one
  // does.
  struct Case {
    const char* name;
    std::optional<std::int64_t> year;
    std::optional<std::string> groupDate;  // the candidate's own knowledge of the album's date
    std::vector<std::string> calls;
    std::optional<std::string> date;
  };
  // With the year 1999 present no date is sought. Without a year the candidate's known date is
  // used first, and only when that is missing too is the database asked; that question has no
  // script, so the date stays empty in the last case.
  const Case cases[] = {
      {"a file with a year asks the editions only", 1999, std::nullopt, {editions}, std::nullopt},
      {"a file without a year takes the date the candidate knows",
       std::nullopt,
       "2004-03-02",
       {editions},
       "2004-03-02"},
      {"a file without a year asks for the date",
       std::nullopt,
       std::nullopt,
       {editions, "firstReleaseDate(" + kGroup + ")"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TagSet current = fileTags();
    // Set before the proposal is copied from these tags, which makes the album the same on both
    // sides and so a kept one.
    current.album = "Lanterns";
    current.trackNumber = 7;
    current.year = c.year;
    TagSet proposed = current;
    proposed.title = "Night Drive";
    proposed.genre = "Alternative";  // no genre question
    current.genre = "Rock";
    Candidate candidate = nightDrive();
    // Written in each case, also when empty, so the candidate's knowledge of the date is exactly
    // what the table says.
    candidate.releaseGroups[0].firstReleaseDate = c.groupDate;
    identifyAs(rowFor(kFile, current, proposed, candidate));
    rig.db->clearCalls();

    ProcessedFile file = lookUp();
    ASSERT_TRUE(file.outcome.identified());
    const TagSet& result = file.outcome.identified()->row.proposed;
    EXPECT_EQ(result.trackNumber, 3);
    EXPECT_EQ(result.trackTotal, 12);
    EXPECT_EQ(result.releaseDate, c.date);
    // No album date or place question for a kept album, and the own-album
    // test asks nothing: "Lanterns" is the candidate's album.
    std::vector<std::string> filling;
    // Questions about cover fronts are left out, so the comparison covers only those that fill
    // place and date.
    for (const auto& call : rig.db->calls()) {
      if (!call.starts_with("releaseFrontIDs")) filling.push_back(call);
    }
    EXPECT_EQ(filling, c.calls);
  }
}

// A genre search needs a confident row, a proposed album and a file without a genre. One search is
// expected when all three hold and none when one is missing.
TEST_F(FileLookupTest, TheGenreIsAskedForConfidentRowsWithAnAlbumAndNoGenre) {
  rig.server.route("/search", Reply::ok(storeAnswer()));
  Candidate dated = nightDrive();
  // With a date of its own the candidate raises no date question, which keeps these cases to the
  // genre.
  dated.releaseDate = "2004";
  TagSet withoutAlbum = lanternsProposal();
  withoutAlbum.album.reset();
  TagSet withGenre = fileTags();
  withGenre.genre = "Rock";

  struct Case {
    const char* name;
    TagSet current;
    TagSet proposed;
    bool confident;
    std::size_t searches;
  };
  // The last three cases each differ from the first in one condition: the genre, the album or the
  // confidence.
  const Case cases[] = {
      {"confident, no genre", fileTags(), lanternsProposal(), true, 1},
      {"a genre of its own", withGenre, lanternsProposal(withGenre), true, 0},
      {"no proposed album", fileTags(), withoutAlbum, true, 0},
      {"not confident", fileTags(), lanternsProposal(), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader and the identified row must agree on the file's tags, so both are set from the
    // same case.
    rig.tags->files[kFile] = c.current;
    identifyAs(rowFor(kFile, c.current, c.proposed, dated, c.confident));
    // The server's log grows over the cases, so the searches of one case are the difference
    // between two counts.
    const std::size_t before = rig.server.requests("/search").size();
    ProcessedFile file = lookUp();
    EXPECT_EQ(rig.server.requests("/search").size() - before, c.searches);
    if (c.searches) {
      EXPECT_EQ(file.outcome.identified()->row.proposed.genre, "Alternative");
    }
  }
}

// Calls the test for the own album directly with hand-made rows; no file is read and no pipeline
// is built.
TEST_F(FileLookupTest, TheOwnArtistsAlbumIsRecognisedOnlyForAnUnchangedAlbumOfTheArtist) {
  // Links the two scripts: the artist's name leads to this id, and the id leads to the list of
  // albums.
  const std::string artist = "bbbbbbbb-0000-4000-8000-000000000001";
  AlbumRef own;
  own.id = "dddddddd-0000-4000-8000-000000000001";
  own.title = "Garden Sessions";
  own.isStudio = true;
  rig.db->script<std::optional<std::string>>("artistMBID")
      .on("The Quiet Hours", std::optional<std::string>(artist));
  rig.db->script<std::vector<AlbumRef>>("albumReleaseGroups").on(artist, std::vector{own});

  struct Case {
    const char* name;
    std::string fileAlbum;
    std::string proposedAlbum;
    std::optional<std::string> expected;
    bool asks;
  };
  // The file's album must equal the proposed one exactly; another case or a doubled blank already
  // counts as a change, and nothing is asked. Nor is anything asked for "Lanterns", the
  // candidate's album. "Basement Tapes" is unchanged and is asked about, but is not in the
  // artist's list.
  const Case cases[] = {
      {"the artist's own album", "Garden Sessions", "Garden Sessions", "Garden Sessions", true},
      {"another letter case", "garden sessions", "Garden Sessions", std::nullopt, false},
      {"an inner blank", "Garden  Sessions", "Garden Sessions", std::nullopt, false},
      {"the candidate's own album", "Lanterns", "Lanterns", std::nullopt, false},
      {"an album the artist does not have", "Basement Tapes", "Basement Tapes", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdentificationService::ReviewRow row;
    row.current = fileTags();
    row.current.album = c.fileAlbum;
    row.proposed = row.current;
    row.proposed.album = c.proposedAlbum;
    row.verdict.candidate = nightDrive();
    row.verdict.isConfident = true;
    rig.db->clearCalls();
    EXPECT_EQ(MatchPipeline::keptOwnArtistsAlbum(row, *rig.db), c.expected);
    EXPECT_EQ(!rig.db->calls().empty(), c.asks);

    // Without confidence the answer is empty even for the first case, where the album is the
    // artist's own.
    row.verdict.isConfident = false;
    EXPECT_FALSE(MatchPipeline::keptOwnArtistsAlbum(row, *rig.db));
  }
  // The same question now fails. The row below is the one recognised in the first case, so the
  // empty result comes from the failure alone, and the error must not be thrown on to the caller.
  rig.db->script<std::optional<std::string>>("artistMBID")
      .on("The Quiet Hours", {OrvellionError::offline()});
  IdentificationService::ReviewRow row;
  row.current = fileTags();
  row.current.album = "Garden Sessions";
  row.proposed = row.current;
  row.verdict.candidate = nightDrive();
  row.verdict.isConfident = true;
  EXPECT_FALSE(MatchPipeline::keptOwnArtistsAlbum(row, *rig.db));
}

// A cover is sought only when the row proposes some change. As nothing was asked, the cover must
// not be reported as unanswered either.
TEST_F(FileLookupTest, ARowWithoutChangesAsksForNoCover) {
  Candidate dated = nightDrive();
  dated.releaseDate = "2004";
  TagSet current = lanternsProposal();
  // The genre keeps the store from being searched, and the year below agrees with the candidate's
  // 2004.
  current.genre = "Rock";
  current.year = 2004;
  rig.tags->files[kFile] = current;
  // The same tags on both sides give an empty diff.
  identifyAs(rowFor(kFile, current, current, dated));
  ProcessedFile file = lookUp();
  ASSERT_TRUE(file.outcome.identified());
  EXPECT_FALSE(file.outcome.identified()->artwork);
  EXPECT_FALSE(file.outcome.identified()->coverUnanswered);
  EXPECT_TRUE(rig.server.requests().empty());
}

// A picture of 250 by 250 is offered to a file that has no usable picture of its own and withheld
// from one that has.
TEST_F(FileLookupTest, SmallCoversOnlyForFilesWithoutARealPicture) {
  test::TempDir work;
  const auto small = test::makeNoisePicture("JPEG", 250, 250, work.path());
  const auto icon = test::makeNoisePicture("PNG", 32, 32, work.path());
  ASSERT_FALSE(small.empty());
  ASSERT_FALSE(icon.empty());
  Reply picture = Reply::ok(std::string(small.begin(), small.end()));
  picture.contentType = "image/jpeg";
  rig.server.route("/release-group/" + kGroup + "/front", picture);
  Candidate dated = nightDrive();
  dated.releaseDate = "2004";
  const Bytes iconBytes(icon.data(), icon.size());

  struct Case {
    const char* name;
    std::vector<Artwork> pictures;
    bool proposed;
  };
  // Type and content both count. The same icon bytes are ignored as a file icon but hold the small
  // cover back when marked as a back cover, while a front cover without data counts as no picture.
  const Case cases[] = {
      {"no picture", {}, true},
      {"only a file icon", {Artwork(iconBytes, Artwork::PictureType::fileIcon)}, true},
      {"a picture without image data", {Artwork(Bytes(), Artwork::PictureType::frontCover)}, true},
      {"a real back cover", {Artwork(iconBytes, Artwork::PictureType::backCover)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TagSet current = fileTags();
    // Copied into the proposal below, this keeps the genre search out of the test.
    current.genre = "Rock";
    current.artworks = c.pictures;
    rig.tags->files[kFile] = current;
    identifyAs(rowFor(kFile, current, lanternsProposal(current), dated));
    ProcessedFile file = lookUp();
    ASSERT_TRUE(file.outcome.identified());
    EXPECT_EQ(file.outcome.identified()->artwork.has_value(), c.proposed);
  }
}

// A blocked cover and store host costs the cover and the genre, nothing else:
// the file's failure for the run stays empty, so the run neither retries nor
// holds the song, and the outcome says the cover search got no answer.
TEST_F(FileLookupTest, ABlockedCoverHostIsNoCutOff) {
  rig.closeCoverServices();
  Candidate dated = nightDrive();
  dated.releaseDate = "2004";
  identifyAs(rowFor(kFile, fileTags(), lanternsProposal(), dated));
  MatchPipeline pipeline = rig.pipeline();

  ProcessedFile file = pipeline.process(kFile);
  ASSERT_TRUE(file.outcome.identified());
  EXPECT_FALSE(file.outcome.identified()->artwork);
  // Tells a search that failed from one that found nothing; both leave the artwork empty.
  EXPECT_TRUE(file.outcome.identified()->coverUnanswered);
  EXPECT_FALSE(file.failure);

  // Switched on only now, so the trace can hold lines of the run alone.
  TraceOn cutOffs(ConnectionWait::cutOffTraceVariable);
  std::vector<std::string> delivered;
  // Three songs in a row meet the closed host. Had that counted as a failed database, the songs
  // would be retried or held and the trace would not stay empty.
  pipeline.run(
      {kFile, kFile, kFile}, [](std::size_t, std::size_t, const std::string&) {},
      [&](std::size_t, const std::string&, const MatchOutcome& outcome) {
        delivered.push_back(outcome.identified() ? "identified" : "other");
      });
  EXPECT_EQ(delivered, (std::vector<std::string>(3, "identified")));
  EXPECT_EQ(cutOffs.text(), "");  // no retry, no hold
}

// The memories are cleared in the order in which they are listed in the parts.
TEST_F(FileLookupTest, AnswerMemoriesForgetInOrder) {
  // Writes its name into a shared log when told to forget. It keeps a reference to the log, so the
  // log has to outlive it.
  struct Memory final : AnswerMemory {
    Memory(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void forgetAnswers() override { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
  };
  std::vector<std::string> log;
  MatchPipeline::Parts parts;
  parts.answerMemories = {std::make_shared<Memory>(log, "music database"),
                          std::make_shared<Memory>(log, "artwork")};
  // The other parts stay at their defaults, since forgetting needs only the memories.
  MatchPipeline(parts).forgetAnswers();
  EXPECT_EQ(log, (std::vector<std::string>{"music database", "artwork"}));
}

}  // namespace
}  // namespace orv
