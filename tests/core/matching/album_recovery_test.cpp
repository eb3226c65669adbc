// The review options of recovered albums and the other spellings of a song's
// title that recovery looks for.

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

#include "core/musicbrainz/shaped_answers.h"
#include "identification/identification_service.h"
#include "matching/album_menu.h"
#include "matching/album_recovery.h"
#include "matching/candidate_scoring.h"
#include "matching/ranked_options.h"
#include "support/task_context.h"
#include "testlib/scripted_music_database.h"

namespace orv {
namespace {

// Covers both halves of album recovery. The plain tests turn a found album into an option, carry
// that option through ranking, menu and track look-up, and pick the alternate titles. The fixture
// tests run the whole recovery against a scripted database that logs its calls: artist id first,
// then the artist's albums, then a check of which albums hold the song, then single track lists.
// The log matters as much as the result, since many checks are about requests that must not be
// made. Scripts have to be set before the run that needs them.
TEST(AlbumRecovery, OptionForAFoundAlbum) {
  const AlbumRef compilation{.id = "rg-1",
                             .title = "Best of Kit",
                             .artistName = "Kit",
                             .isStudio = false,
                             .isCompilation = true,
                             .date = "2004-05"};
  const auto o = AlbumRecovery::option(compilation, "Blue Morning", "Kit");
  // Nothing has scored a found album, so both the option's score and the candidate's score are
  // zero.
  EXPECT_EQ(o.adjustedScore, 0.0);
  EXPECT_FALSE(o.keptAlbum);
  const Candidate& c = o.candidate;
  // The album's id stands in for the recording id.
  EXPECT_EQ(c.recordingID, "rg-1");
  EXPECT_EQ(c.title, "Blue Morning");
  EXPECT_EQ(c.artistCredit, "Kit");
  EXPECT_EQ(c.artists, std::vector<std::string>{"Kit"});
  EXPECT_EQ(c.score, 0.0);
  EXPECT_EQ(c.matchSource, Candidate::MatchSource::musicBrainzText);
  ASSERT_EQ(c.releaseGroups.size(), 1u);
  const ReleaseGroupRef& g = c.releaseGroups[0];
  EXPECT_EQ(g.id, "rg-1");
  EXPECT_EQ(g.type, "Album");
  EXPECT_EQ(g.primaryType, "Album");
  // The secondary type comes from the isCompilation flag alone; the studio copy below gets an
  // empty list.
  EXPECT_EQ(g.secondaryTypes, std::vector<std::string>{"Compilation"});
  EXPECT_EQ(g.date, "2004-05");
  EXPECT_EQ(g.firstReleaseDate, "2004-05");
  EXPECT_FALSE(g.isBootleg);
  // Resolved to that album.
  EXPECT_EQ(c.releaseGroupID, "rg-1");
  EXPECT_EQ(c.releaseGroupTitle, "Best of Kit");
  EXPECT_EQ(c.releaseGroupType, "Album");
  EXPECT_EQ(c.releaseDate, "2004-05");

  // The copy changes only flags, title and date, so each difference in the second option comes
  // from one of these.
  AlbumRef studio = compilation;
  studio.isCompilation = false;
  studio.isStudio = true;
  studio.title = "[Live in the Park]";
  studio.date.reset();
  const auto s = AlbumRecovery::option(studio, "Blue Morning", "Kit");
  EXPECT_TRUE(s.candidate.releaseGroups[0].secondaryTypes.empty());
  // Brackets around the whole title are dropped when the album is resolved.
  EXPECT_EQ(s.candidate.releaseGroupTitle, "Live in the Park");
  // An undated album leaves the release date unset rather than empty.
  EXPECT_FALSE(s.candidate.releaseDate);
}

TEST(AlbumRecovery, FoundAlbumsStayOneOptionEach) {
  // The album search knows only the song's title: the options differ by
  // their album alone, and every rule that tells options apart by recording
  // keeps them apart.
  const AlbumRef night{.id = "rg-night",
                       .title = "Night Songs",
                       .artistName = "Kit",
                       .isStudio = true,
                       .isCompilation = false,
                       .date = "1999"};
  AlbumRef best = night;
  best.id = "rg-best";
  best.title = "Best of Kit";
  best.isStudio = false;
  best.isCompilation = true;
  best.date = "2004";
  const auto a = AlbumRecovery::option(night, "Blue Morning", "Kit");
  const auto b = AlbumRecovery::option(best, "Blue Morning", "Kit");
  // Reduces options to album titles. An option without a resolved album shows as "-", so it fails
  // the comparison instead of throwing.
  const auto albums = [](const std::vector<CandidateSelection::ScoredCandidate>& options) {
    std::vector<std::string> titles;
    for (const auto& o : options) titles.push_back(o.candidate.releaseGroupTitle.value_or("-"));
    return titles;
  };
  // Comparing with this list checks the order as well as the count: the options have to come out
  // as they went in.
  const std::vector<std::string> both = {"Night Songs", "Best of Kit"};

  // Duplicates are found by recording id. The two options share title and artist, so only the
  // album ids standing there, rg-night and rg-best, keep them from merging into one.
  EXPECT_EQ(CandidateSelection::dedupeByRecording({a.candidate, b.candidate}).size(), 2u);
  // Ranked with both values of the last argument, because neither may fold the two albums
  // together.
  EXPECT_EQ(albums(MusicBrainzSelection::rankedOptions({a.candidate, b.candidate}, 8, std::nullopt,
                                                       true)),
            both);
  EXPECT_EQ(albums(MusicBrainzSelection::rankedOptions({a.candidate, b.candidate}, 8, std::nullopt,
                                                       false)),
            both);
  EXPECT_EQ(albums(AlbumMenu::pickable({a, b})), both);
  EXPECT_EQ(albums(IdentificationService::appendingAlbumOptions({a, b}, {}, std::nullopt)), both);
  // The same album found twice is still one option.
  EXPECT_EQ(CandidateSelection::dedupeByRecording({a.candidate, a.candidate}).size(), 1u);
}

TEST(AlbumRecovery, AFoundAlbumsTrackPlaceIsFoundByTitleWithoutARecordingLookUp) {
  test::ClientRig rig;
  test::routeRealAnswers(rig);
  // The group id is the one the routed answers know, so the search for the album's song gets a
  // real reply.
  const AlbumRef feastOfWire{.id = test::kGroup,
                             .title = "Feast of Wire",
                             .artistName = "Calexico",
                             .isStudio = true,
                             .isCompilation = false,
                             .date = "2003-02-18"};
  const Candidate found =
      AlbumRecovery::option(feastOfWire, "Alone Again Or", "Calexico").candidate;
  // Stops the test here if no album was resolved, since the id is dereferenced next.
  ASSERT_TRUE(found.releaseGroupID);

  const auto place =
      rig.client->albumTrackPlace(*found.releaseGroupID, found.recordingID, *found.title, 204.5);

  // The album's song search alone: the stand-in id matches no recording of
  // the album, and the song's title finds its place.
  EXPECT_EQ(rig.asked("/ws/2/recording"), 1u);
  // The total equals the recording count above, so no other kind of request was made. Both counts
  // are read before the second albumTrackPlace call, which could add to them.
  EXPECT_EQ(rig.asked(), 1u);
  ASSERT_TRUE(place);
  EXPECT_EQ(place,
            rig.client->albumTrackPlace(test::kGroup, test::kRecording, "Alone Again Or", 204.5));
}

TEST(AlbumRecovery, AlternateTitles) {
  // Builds an option confirmed by fingerprint. A null title or artist leaves the field unset,
  // which is a different case from a blank text.
  const auto heard = [](const char* title, const char* artist) {
    Candidate c;
    c.recordingID = "r";
    if (title != nullptr) c.title = title;
    if (artist != nullptr) c.artistCredit = artist;
    c.matchSource = Candidate::MatchSource::fingerprint;
    return CandidateSelection::ScoredCandidate{.candidate = c, .adjustedScore = 1, .keptAlbum = {}};
  };
  // Title and artist would both qualify here; the text-search source alone rules this option out.
  auto searched = heard("Blue Mornings", "Kit");
  searched.candidate.matchSource = Candidate::MatchSource::musicBrainzText;
  // Each entry tries one rule. Results keep the order of the options, and of two spellings with
  // the same match form the first one stays: the curly apostrophe wins over the later lower-case
  // title with a straight one.
  const std::vector<CandidateSelection::ScoredCandidate> options = {
      heard("BLUE MORNING", "Kit"),               // the song's own title
      searched,                                   // not confirmed by recognition
      heard("Blue Mornin\u2019", " kit "),        // taken, trimmed
      heard("  blue mornin'  ", "KIT"),           // the same match form
      heard("Blue Morning (Live)", "Rowan"),      // another artist
      heard("Blue Morning (Live)", "Kit"),        // taken
      heard("   ", "Kit"),                        // blank title
      heard("Morning Blue", nullptr),             // no credit
      heard("Morning Blue", "\t"),                // blank credit
      heard("The Blue Morning", "The Kit Band"),  // short name: must be equal
  };
  EXPECT_EQ(AlbumRecovery::alternateTitles(options, "Blue Morning", "Kit"),
            (std::vector<std::string>{"Blue Mornin\u2019", "Blue Morning (Live)"}));
  // The options credited to "Kit" come earlier in the list, yet the first title is that of the
  // equal credit. A short name lying inside a longer one is not enough.
  EXPECT_EQ(AlbumRecovery::alternateTitles(options, "Blue Morning", "The Kit Band")[0],
            "The Blue Morning");
  EXPECT_TRUE(AlbumRecovery::alternateTitles({}, "Blue Morning", "Kit").empty());
}

using Albums = std::vector<AlbumRef>;
using Titles = std::vector<std::string>;
using Holding = std::optional<std::set<std::string>>;

// Makes an album that is either a studio album or a compilation, not both. A null date makes it
// undated.
AlbumRef albumRef(std::string id, const char* date, bool studio = true,
                  std::string artist = "Kit") {
  AlbumRef a;
  a.id = std::move(id);
  // Reads a.id because the parameter has been moved from by now.
  a.title = "Album " + a.id;
  a.artistName = std::move(artist);
  a.isStudio = studio;
  a.isCompilation = !studio;
  if (date != nullptr) a.date = date;
  return a;
}

std::vector<std::string> idsOf(const Albums& albums) {
  std::vector<std::string> ids;
  for (const AlbumRef& a : albums) ids.push_back(a.id);
  return ids;
}

// Fixture around the scripted database. The artist "Kit" is known to each test as kit-id; the
// tests script albums, holding checks and track lists themselves. GoogleTest builds a new fixture
// for each test, so scripts and logged calls do not carry over.
class AlbumRecoveryRun : public ::testing::Test {
 protected:
  AlbumRecoveryRun() {
    db.script<std::optional<std::string>>("artistMBID").on("Kit", std::string("kit-id"));
  }
  // The defaults are the usual song and artist, no alternate titles and a limit of 30 albums.
  Albums recover(const std::string& title = "Blue Morning", const std::string& artist = "Kit",
                 const Titles& alternates = {}, std::size_t most = 30) {
    return AlbumRecovery::recover(title, artist, alternates, db, most);
  }
  test::ScriptedMusicDatabase db;
};

TEST_F(AlbumRecoveryRun, StudioAlbumsEarliestFirstWithinTheLimit) {
  Albums listed;
  // S0 is undated, S1 is from 2038 and S39 from 2000, so the list has to be sorted by date before
  // the limit cuts it.
  for (int i = 0; i < 40; ++i) {
    const std::string year = std::to_string(2039 - i);  // listed latest first
    listed.push_back(albumRef("S" + std::to_string(i), i == 0 ? nullptr : year.c_str()));
  }
  // Older than all the S albums, so it would be among the 30 asked about if compilations were
  // mixed in.
  listed.push_back(albumRef("c1", "1990", false));
  // The earliest album of all; only the foreign artist name keeps it out.
  listed.push_back(albumRef("other", "1980", true, "Rowan Tell"));
  // An empty artist name does not count as another artist, so this album stays in.
  listed.push_back(albumRef("uncredited", "1981", true, ""));
  db.script<Albums>("albumReleaseGroups").on("kit-id", listed);
  // The answer has lower-case ids while the albums have "S30" and "S9", so ids are compared
  // without regard to case. S9 is from 2030 and lies beyond the limit; naming it here must not
  // bring it back.
  db.script<Holding>("albumsHoldingSong").otherwise(Holding(std::set<std::string>{"s30", "s9"}));
  db.script<Titles>("releaseTrackTitles").on("S30", Titles{"Intro", "BLUE MORNING"});
  db.script<Titles>("releaseTrackTitles").on("S9", Titles{"Blue Mornings"});

  EXPECT_EQ(idsOf(recover()), std::vector<std::string>{"S30"});
  // The 30 earliest: the uncredited album of 1981, then 2000 (S39) up to 2028
  // (S11); the album of another artist, the undated one and the ten latest
  // are not asked about.
  const auto holding = db.calls("albumsHoldingSong");
  // All 30 albums go into one request.
  ASSERT_EQ(holding.size(), 1u);
  std::vector<std::string> asked = {"uncredited"};
  for (int i = 39; i >= 11; --i) asked.push_back("S" + std::to_string(i));
  EXPECT_EQ(holding[0], "albumsHoldingSong([Blue Morning]|" +
                            test::ScriptedMusicDatabase::list(asked) + "|kit-id)");
  // Of the albums asked about only S30 is held, so a single track list is read to confirm it.
  EXPECT_EQ(db.calls("releaseTrackTitles"), (std::vector<std::string>{"releaseTrackTitles(S30)"}));
}

TEST_F(AlbumRecoveryRun, CompilationsOnlyWhenNoStudioAlbumHoldsTheSong) {
  db.script<Albums>("albumReleaseGroups")
      .on("kit-id", Albums{albumRef("s1", "2001"), albumRef("c1", "2003", false),
                           albumRef("c2", "2002", false), albumRef("c3", "2004", false)});
  // The studio album's holding check answers no album; the compilations' check
  // fails, so every compilation's track list is read; one of them fails.
  db.script<Holding>("albumsHoldingSong")
      .on("[Blue Morning,Morning Blue]|[s1]|kit-id", Holding(std::set<std::string>{}))
      .otherwise({OrvellionError::musicBrainzLookupFailed("HTTP 503")});
  // c1 matches although its title has a remaster suffix, and c3 matches the alternate title in
  // spite of the double space.
  db.script<Titles>("releaseTrackTitles")
      .on("c2",
          std::vector<test::ScriptedMusicDatabase::Answer<Titles>>{
              OrvellionError::musicBrainzLookupFailed("HTTP 503")})
      .on("c1", Titles{"Blue Morning (Remastered 2009)"})
      .on("c3", Titles{"Morning  Blue"});

  // Title and alternates are trimmed and the blank alternate is dropped. Otherwise the scripted
  // key for s1 would not match, and its check would fail instead of answering an empty set.
  EXPECT_EQ(idsOf(recover(" Blue Morning ", "Kit", {" ", " Morning Blue"})),
            (std::vector<std::string>{"c1", "c3"}));
  // The lists are read by date, 2002, 2003, 2004, and the failure of c2 does not end the run. s1
  // is missing: an empty set means the album does not hold the song, while a failed check leaves
  // that open.
  EXPECT_EQ(db.calls("releaseTrackTitles"),
            (std::vector<std::string>{"releaseTrackTitles(c2)", "releaseTrackTitles(c1)",
                                      "releaseTrackTitles(c3)"}));
}

TEST_F(AlbumRecoveryRun, LeadArtistAndFailures) {
  EXPECT_TRUE(recover("  ", "Kit").empty());
  EXPECT_TRUE(recover("Blue Morning", "").empty());
  // A blank title or artist ends the run before the first request.
  EXPECT_TRUE(db.calls().empty());

  // A joined credit the database does not know is looked up by its lead; the
  // albums are those of the lead (its name lies inside the credit).
  db.script<std::optional<std::string>>("artistMBID").on("Kitty Lane", std::string("kl-id"));
  // "Kit" is the start of "Kitty Lane" letter by letter, but s2 is still not taken for an album of
  // this artist.
  db.script<Albums>("albumReleaseGroups")
      .on("kl-id",
          Albums{albumRef("s1", "2001", true, "Kitty Lane"), albumRef("s2", "2002", true, "Kit")});
  // A check that answers no set at all rules nothing out; s1 is still found through its track
  // list.
  db.script<Holding>("albumsHoldingSong").otherwise(Holding(std::nullopt));
  // The guest credit in the track title does not prevent the match.
  db.script<Titles>("releaseTrackTitles").otherwise(Titles{"Blue Morning feat. Bo"});
  EXPECT_EQ(idsOf(recover("Blue Morning", "Kitty Lane & The Band")),
            std::vector<std::string>{"s1"});
  // The full credit is tried first and its lead only after that found nothing.
  EXPECT_EQ(db.calls("artistMBID"), (std::vector<std::string>{"artistMBID(Kitty Lane & The Band)",
                                                              "artistMBID(Kitty Lane)"}));

  // A failed artist look-up, like the failed album list below, gives an empty result and no
  // exception.
  db.script<std::optional<std::string>>("artistMBID")
      .on("Rowan", {OrvellionError::musicBrainzLookupFailed("HTTP 500")});
  EXPECT_TRUE(recover("Blue Morning", "Rowan").empty());
  db.script<std::optional<std::string>>("artistMBID").on("Ann", std::string("ann-id"));
  db.script<Albums>("albumReleaseGroups")
      .on("ann-id", {OrvellionError::musicBrainzLookupFailed("HTTP 500")});
  EXPECT_TRUE(recover("Blue Morning", "Ann").empty());
}

TEST_F(AlbumRecoveryRun, Cancellation) {
  db.script<Albums>("albumReleaseGroups")
      .on("kit-id", Albums{albumRef("s1", "2001"), albumRef("s2", "2002"), albumRef("s3", "2003")});
  // Every track list holds the song, so only the cancellation can shorten the result.
  db.script<Titles>("releaseTrackTitles").otherwise(Titles{"Blue Morning"});
  {
    std::stop_source stop;
    CancellationScope scope(stop.get_token());
    // Requests the stop from inside the database call, which places the cancellation exactly in
    // the reading of the second album.
    db.onCall = [&](const std::string& call) {
      if (call == "releaseTrackTitles(s2)") stop.request_stop();
    };
    // The album being read when the task is cancelled still counts; no later
    // one is read.
    EXPECT_EQ(idsOf(recover()), (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(db.calls("releaseTrackTitles").size(), 2u);

    // Still inside the cancelled scope: a run that starts after the stop makes no request.
    db.clearCalls();
    EXPECT_TRUE(recover().empty());
    EXPECT_TRUE(db.calls().empty());
  }
  {
    db.clearCalls();
    // A stop request cannot be taken back, so this block needs a source and scope of its own.
    std::stop_source stop;
    CancellationScope scope(stop.get_token());
    // Replaces the handler of the block above, which holds a reference to a stop source that is
    // gone by now. This has to happen before recover runs again.
    db.onCall = [&](const std::string& call) {
      if (call == "artistMBID(Kit)") stop.request_stop();
    };
    EXPECT_TRUE(recover().empty());
    // The artist id was answered, but the stop is noticed before the album list is asked for.
    EXPECT_EQ(db.calls(), (std::vector<std::string>{"artistMBID(Kit)"}));
  }
}

}  // namespace
}  // namespace orv
