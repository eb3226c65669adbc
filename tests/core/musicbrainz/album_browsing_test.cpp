// The operation every album browser offers on top of its requirements, and
// the scripted browser the identification tests use.

#include <gtest/gtest.h>

#include "support/orvellion_error.h"
#include "testlib/scripted_music_database.h"

namespace orv {
namespace {

using test::ScriptedMusicDatabase;
using OptionalID = std::optional<std::string>;

// The full credit is asked first, and the lead only when that finds nothing and a separator
// follows a non-empty name. The expected calls matter as much as the result, as they show that no
// needless question is asked.
TEST(AlbumBrowsing, ArtistMBIDOrLeadFallsBackToTheLeadArtistOfACredit) {
  struct Case {
    const char* name;
    std::vector<std::string> asked;
    OptionalID id;
  };
  // The credit is cut at its first separator, so "Lead, Other, Guest" asks for "Lead" alone. The
  // first question passes the text on untouched, tab included, while the lead is trimmed before
  // the second.
  const std::vector<Case> cases = {
      {"Known", {"artistMBID(Known)"}, "id-known"},
      {"Lead feat. Guest", {"artistMBID(Lead feat. Guest)", "artistMBID(Lead)"}, "id-lead"},
      {"Lead FEATURING Guest", {"artistMBID(Lead FEATURING Guest)", "artistMBID(Lead)"}, "id-lead"},
      {"Lead & Guest", {"artistMBID(Lead & Guest)", "artistMBID(Lead)"}, "id-lead"},
      {"Lead and Guest", {"artistMBID(Lead and Guest)", "artistMBID(Lead)"}, "id-lead"},
      {"Lead / Guest", {"artistMBID(Lead / Guest)", "artistMBID(Lead)"}, "id-lead"},
      {"Lead, Other, Guest", {"artistMBID(Lead, Other, Guest)", "artistMBID(Lead)"}, "id-lead"},
      {"\tLead  ,Guest", {"artistMBID(\tLead  ,Guest)", "artistMBID(Lead)"}, "id-lead"},
      {"Leadfeat Guest", {"artistMBID(Leadfeat Guest)"}, std::nullopt},  // no separator
      {"Lead ftGuest", {"artistMBID(Lead ftGuest)"}, std::nullopt},      // not a whole word
      {", Guest", {"artistMBID(, Guest)"}, std::nullopt},                // empty lead
      {"Unknown & Guest", {"artistMBID(Unknown & Guest)", "artistMBID(Unknown)"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new database for each case starts with an empty call log. Names without a script, such as
    // "Unknown", answer with no id.
    ScriptedMusicDatabase db;
    db.script<OptionalID>("artistMBID")
        .on("Known", OptionalID("id-known"))
        .on("Lead", OptionalID("id-lead"));
    EXPECT_EQ(db.artistMBIDOrLead(c.name), c.id);
    EXPECT_EQ(db.calls(), c.asked);
  }
}

TEST(AlbumBrowsing, ArtistMBIDOrLeadPassesFailuresOn) {
  ScriptedMusicDatabase db;
  // The full credit is unknown, so the lead is asked and fails. The error must get out: returned
  // as no id, being offline would look like an artist that does not exist.
  db.script<OptionalID>("artistMBID")
      .on("A & B", OptionalID())
      .on("A", {OrvellionError::offline()});
  EXPECT_THROW(db.artistMBIDOrLead("A & B"), OrvellionError);
}

TEST(ScriptedMusicDatabase, AnswersInTurnByArgumentsAndLogsEveryCall) {
  ScriptedMusicDatabase db;
  Candidate found;
  found.recordingID = "rec-1";
  // Answers given as a list are used up in turn, and the last one then repeats.
  db.script<std::vector<Candidate>>("lookupByISRC")
      .on("USA4C0409001", {std::vector<Candidate>{found}, OrvellionError::requestTimedOut()});
  // The key is the arguments joined by "|", with "nil" for an absent one and "200...214.5" for a
  // length range. A call without a range has a shorter key, "Song|Artist|25", and so falls to the
  // otherwise answer.
  db.script<std::vector<Candidate>>("searchRecordings")
      .on("Song|nil|25|200...214.5", std::vector<Candidate>{found})
      .otherwise({OrvellionError::offline()});
  db.script<std::optional<AlbumTrackPlace>>("albumTrackPlace")
      .on("rg|rec-1|Song|212.5", AlbumTrackPlace{1, 2, 3, 4});
  std::vector<std::string> seen;
  db.onCall = [&](const std::string& call) { seen.push_back(call); };

  EXPECT_EQ(db.lookupByISRC("USA4C0409001").size(), 1u);
  EXPECT_THROW(db.lookupByISRC("USA4C0409001"), OrvellionError);
  EXPECT_THROW(db.lookupByISRC("USA4C0409001"), OrvellionError);  // the last answer repeats
  EXPECT_TRUE(db.lookupByISRC("OTHER").empty());                  // nothing scripted
  EXPECT_EQ(db.searchRecordings("Song", std::nullopt, 25, LengthRange{200, 214.5}).size(), 1u);
  EXPECT_THROW(db.searchRecordings("Song", "Artist", 25), OrvellionError);
  EXPECT_EQ(db.albumTrackPlace("rg", "rec-1", "Song", 212.5), (AlbumTrackPlace{1, 2, 3, 4}));
  // Scripts belong to one method, so the same arguments find nothing here and give an empty
  // result.
  EXPECT_FALSE(db.songTrackPlace("rg", "rec-1", "Song", 212.5));  // its own script
  EXPECT_FALSE(db.albumsHoldingSong({"A", "B"}, {"g1", "g2"}, "artist"));
  db.forgetAnswers();

  const std::vector<std::string> expected = {
      "lookupByISRC(USA4C0409001)",
      "lookupByISRC(USA4C0409001)",
      "lookupByISRC(USA4C0409001)",
      "lookupByISRC(OTHER)",
      "searchRecordings(Song|nil|25|200...214.5)",
      "searchRecordings(Song|Artist|25)",
      "albumTrackPlace(rg|rec-1|Song|212.5)",
      "songTrackPlace(rg|rec-1|Song|212.5)",
      "albumsHoldingSong([A,B]|[g1,g2]|artist)",
      "forgetAnswers()",
  };
  EXPECT_EQ(db.calls(), expected);
  EXPECT_EQ(db.calls("searchRecordings").size(), 2u);
  // forgetAnswers is in the call log but does not reach onCall, which leaves nine of the ten
  // entries.
  EXPECT_EQ(seen.size(), expected.size() - 1);  // forgetting is no question
  // A script keeps the answer type it was first given; asking for lookupByISRC again as bool is an
  // error in the test's own setup and throws.
  EXPECT_THROW(db.script<bool>("lookupByISRC"), std::logic_error);
}

}  // namespace
}  // namespace orv
