// Look-ups by ISRC, recording and artist: 404 as an answer, the ISRC log
// lines, and the first dates a recording look-up leaves behind.

#include <gtest/gtest.h>

#include "shaped_answers.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

using test::kGroup;
using test::kRecording;
using test::Reply;

// A 404 for an ISRC is an answer, an empty list, and it is kept like a real one, while a 500
// throws. The server knows the upper-case code without blanks, so the client has to normalise what
// it was given before it builds the path.
TEST(ClientLookups, AnUnknownISRCIsAnEmptyAnswerLoggedOnce) {
  test::ClientRig rig;
  rig.server.route("/ws/2/isrc/USA4C0409001", Reply::withStatus(404));
  rig.server.route("/ws/2/isrc/GBAYE0000351",
                   Reply::ok(test::sharedAnswer("musicbrainz-ws2/recording-search.json")));
  rig.server.route("/ws/2/isrc/GBAYE0000352", Reply::withStatus(500));

  // The trailing blank and the lower case are deliberate: this spelling reappears in the log line
  // below, while the request went out under the normalised code.
  EXPECT_TRUE(rig.client->lookupByISRC("usa4c0409001 ").empty());
  EXPECT_TRUE(rig.client->lookupByISRC("USA4C0409001").empty());
  EXPECT_EQ(rig.client->lookupByISRC("GBAYE0000351").size(), 9u);
  EXPECT_THROW(rig.client->lookupByISRC("GBAYE0000352"), OrvellionError);

  // Four calls make three requests: the two spellings of the first code share one, and the 500 is
  // not tried a second time.
  EXPECT_EQ(rig.asked(), 3u);
  EXPECT_EQ(rig.log.messages(Log::Level::Default),
            (std::vector<std::string>{"ISRC usa4c0409001 : HTTP 404 (not in MusicBrainz)",
                                      "ISRC GBAYE0000351: HTTP 200 -> 9 recording(s)"}));
  EXPECT_EQ(rig.log.messages(Log::Level::Error),
            std::vector<std::string>{"ISRC GBAYE0000352: HTTP 500 FAIL"});
}

// Absence is an answer here too: the second call finds the remembered 404, and unlike an ISRC
// look-up nothing is logged at any level.
TEST(ClientLookups, AnUnknownRecordingIsAbsentAndRemembered) {
  test::ClientRig rig;
  rig.server.route(std::string("/ws/2/recording/") + kRecording, Reply::withStatus(404));
  EXPECT_FALSE(rig.client->lookupRecording(kRecording));
  EXPECT_FALSE(rig.client->lookupRecording(kRecording));
  EXPECT_EQ(rig.asked(), 1u);
  EXPECT_TRUE(rig.log.records().empty());
}

TEST(ClientLookups, ARecordingLookupLeavesItsGroupsFirstDates) {
  test::ClientRig rig;
  const std::string other = "9408b8ce-0000-4000-8000-000000000002";
  // Two recordings of one group that give it different first dates.
  test::Json first = test::sharedJson("musicbrainz-ws2/recording-get.json");
  // The id is upper case here while kGroup is lower case, so the date is found later only if group
  // ids are compared without regard to case.
  first["releases"][0]["release-group"] = {{"id", "A22417BC-7068-3CAA-8572-52AF24A486EB"},
                                           {"first-release-date", "2003-02-17"}};
  first["releases"][1]["release-group"] = {{"id", "g-2"}, {"first-release-date", "1999"}};
  // This group has no date, so the look-up has nothing to leave for it.
  first["releases"][2]["release-group"] = {{"id", "g-3"}};
  test::Json second = first;
  second["id"] = other;
  // Only this date differs from the first answer: 2010 against 2003-02-17 for the same group.
  second["releases"][0]["release-group"]["first-release-date"] = "2010";
  rig.server.route(std::string("/ws/2/recording/") + kRecording, Reply::ok(first.dump()));
  rig.server.route("/ws/2/recording/" + other, Reply::ok(second.dump()));
  rig.server.route("/ws/2/release-group/g-3",
                   Reply::ok(test::sharedAnswer("musicbrainz-ws2/releasegroup-get.json")));

  const auto recording = rig.client->lookupRecording(kRecording);
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->recordingID, kRecording);
  // This must come after the first look-up, because the test shows that a later date does not
  // replace one already held.
  rig.client->lookupRecording(other);
  EXPECT_EQ(rig.asked(), 2u);
  EXPECT_EQ(rig.client->firstReleaseDate(kGroup), "2003-02-17");  // the first one stays
  EXPECT_EQ(rig.client->firstReleaseDate("G-2"), "1999");
  // Still two requests, so both dates came out of the recording answers and no group was asked
  // for.
  EXPECT_EQ(rig.asked(), 2u);
  // A group the look-up named without a date is asked for.
  EXPECT_EQ(rig.client->firstReleaseDate("g-3"), "1976-01-05");
  EXPECT_EQ(rig.asked(), 3u);
}

// The server gives the same body for every artist query, so the client has to pick the match, or
// find none, by reading the names and aliases in it.
TEST(ClientLookups, ArtistsAndAliasesAreFoundInTheArtistSearch) {
  test::ClientRig rig;
  rig.server.route("/ws/2/artist",
                   Reply::ok(test::sharedAnswer("musicbrainz-ws2/artist-search.json")));
  MusicBrainzClient& mb = *rig.client;
  EXPECT_EQ(mb.artistMBID("Bob Dylan"), "72c536dc-7137-4477-a521-567eeb840fa8");
  EXPECT_EQ(mb.artistMBID("bob marley & the wailers"), "c296e10c-110a-4103-9e77-47bfebb7fb2e");
  EXPECT_FALSE(mb.artistMBID("Nobody Listed"));
  EXPECT_FALSE(mb.artistMBID(" nobody listed"));  // an absent id is remembered too
  EXPECT_TRUE(mb.artist("Bob Dylan", "Robert Zimmerman"));
  EXPECT_FALSE(mb.artist("Bob Dylan", "Bob Marley"));
  EXPECT_FALSE(mb.artist("Bob Dylan", "Bob Marley"));
  // Seven calls make five requests: the second "nobody listed" and the repeated Bob Marley alias
  // are served from memory. The id and the alias of Bob Dylan are separate questions, although
  // both use the artist search.
  EXPECT_EQ(rig.asked(), 5u);
}

}  // namespace
}  // namespace orv
