// The client's memory: which questions share an answer, what is remembered
// (empty answers and 404s), what is not (failures and garbled bodies), what a
// remembered answer tells the caller's network record, and forgetting.

#include <gtest/gtest.h>

#include <functional>

#include "shaped_answers.h"
#include "support/orvellion_error.h"
#include "web/network_reach.h"

namespace orv {
namespace {

using test::kArtist;
using test::kGroup;
using test::kRecording;
using test::Reply;

using Call = std::function<void(MusicBrainzClient&)>;

// Each case makes two calls on one client and counts the requests of both. One request means the
// second call was served by the answer to the first; two means the client must keep the questions
// apart.
TEST(ClientMemo, QuestionsThatDifferOnlyInTheirWritingShareOneAnswer) {
  struct Case {
    const char* name;
    Call first;
    Call second;
    std::size_t requests;  // for both calls
  };
  // An empty window passed explicitly as the fourth argument has to find the same remembered
  // answer as the call that leaves the argument out.
  const std::optional<LengthRange> none;
  // The last case differs only in duration, but that moves the length window of the search by
  // seven seconds either way: 204.5 gives 197.5 to 211.5 and 150 gives 143 to 157. The queries
  // differ, so neither answer can stand for the other.
  const std::vector<Case> cases = {
      {"search: case and blanks",
       [](auto& mb) { mb.searchRecordings("Alone Again Or", "Calexico", 25); },
       [](auto& mb) { mb.searchRecordings("  ALONE again OR\n", " calexico ", 25); }, 1},
      {"search: another limit",
       [](auto& mb) { mb.searchRecordings("Alone Again Or", "Calexico", 25); },
       [](auto& mb) { mb.searchRecordings("Alone Again Or", "Calexico", 10); }, 2},
      {"search: absent and blank artist",
       [](auto& mb) { mb.searchRecordings("Alone Again Or", std::nullopt, 25); },
       [](auto& mb) { mb.searchRecordings("Alone Again Or", "  ", 25); }, 1},
      {"search: no window is the plain search",
       [](auto& mb) { mb.searchRecordings("Alone Again Or", "Calexico", 25); },
       [&](auto& mb) { mb.searchRecordings("Alone Again Or", "Calexico", 25, none); }, 1},
      {"search: a window is another question",
       [](auto& mb) { mb.searchRecordings("Alone Again Or", "Calexico", 25); },
       [](auto& mb) {
         // The window adds a length clause of 1000 to 9000 milliseconds to the query, so the plain
         // answer must not be reused for it.
         mb.searchRecordings("Alone Again Or", "Calexico", 25, LengthRange{1, 9});
       },
       2},
      {"release search: release title case",
       [](auto& mb) { mb.searchRecordingsOnRelease("Alone Again Or", {}, "Feast of Wire", 5, {}); },
       [](auto& mb) { mb.searchRecordingsOnRelease("Alone Again Or", {}, "FEAST OF WIRE", 5, {}); },
       1},
      {"studio search is its own question",
       [](auto& mb) { mb.searchRecordings("Alone Again Or", "Calexico", 25); },
       [](auto& mb) { mb.searchStudioAlbumRecordings("Alone Again Or", "Calexico", 25, {}); }, 2},
      {"ISRC: case and blanks", [](auto& mb) { mb.lookupByISRC("usa4c0409001 "); },
       [](auto& mb) { mb.lookupByISRC("USA4C0409001"); }, 1},
      {"recording: case", [](auto& mb) { mb.lookupRecording(kRecording); },
       [](auto& mb) { mb.lookupRecording("9408B8CE-9B95-4FB0-AC70-595D054A15C6"); }, 1},
      {"artist id: case and blanks", [](auto& mb) { mb.artistMBID("  Bob DYLAN "); },
       [](auto& mb) { mb.artistMBID("bob dylan"); }, 1},
      {"alias: same keys", [](auto& mb) { mb.artist("Bob Dylan", "Robert Zimmerman"); },
       [](auto& mb) { mb.artist("bob-dylan!", "ROBERT  zimmerman"); }, 1},
      {"album name: case", [](auto& mb) { mb.albumNameKnown("Blackout"); },
       [](auto& mb) { mb.albumNameKnown("BLACKOUT"); }, 1},
      {"track place: title case and punctuation",
       [](auto& mb) { mb.albumTrackPlace(kGroup, kRecording, "Alone Again Or", 204.5); },
       [](auto& mb) { mb.albumTrackPlace(kGroup, kRecording, "alone again, or!", 204.5); }, 1},
      {"track place: asked through either interface",
       [](auto& mb) { mb.albumTrackPlace(kGroup, kRecording, "Alone Again Or", 204.5); },
       [](auto& mb) { mb.songTrackPlace(kGroup, kRecording, "Alone Again Or", 204.5); }, 1},
      {"track place then album editions: one search",
       [](auto& mb) { mb.albumTrackPlace(kGroup, kRecording, "Alone Again Or", 204.5); },
       [](auto& mb) { mb.albumEditions(kGroup, "Alone Again Or", 204.5); }, 1},
      {"track place: another duration",
       [](auto& mb) { mb.albumTrackPlace(kGroup, kRecording, "Alone Again Or", 204.5); },
       [](auto& mb) { mb.albumTrackPlace(kGroup, kRecording, "Alone Again Or", 150); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case, because many cases begin with the same search and would otherwise
    // find it already remembered.
    test::ClientRig rig;
    test::routeRealAnswers(rig);
    c.first(*rig.client);
    c.second(*rig.client);
    EXPECT_EQ(rig.asked(), c.requests);
  }
}

// An empty result has to count as an answer, or every song the service does not know would be
// asked for again. The caller's network record must also see a hit as a received answer, although
// nothing was sent.
TEST(ClientMemo, EmptyAnswersAreRememberedAndAHitTellsTheCallersRecord) {
  test::ClientRig rig;
  rig.server.route("/ws/2/recording", Reply::ok(test::searchAnswer({}, 0)));
  MusicBrainzClient& mb = *rig.client;

  EXPECT_TRUE(mb.searchRecordings("Nothing", std::nullopt, 25).empty());
  auto record = std::make_shared<NetworkReach::Box>();
  {
    // The binding covers only the second call. The first has already filled the memory, so
    // whatever the record notes can only come from the hit.
    NetworkReach::Binding binding(record);
    EXPECT_TRUE(mb.searchRecordings("Nothing", std::nullopt, 25).empty());
  }
  // One request for both searches proves that the second was a hit, which gives the two record
  // checks below their meaning.
  EXPECT_EQ(rig.asked(), 1u);
  EXPECT_TRUE(record->gotAnswer());
  EXPECT_FALSE(record->firstFailure());

  // The track entries of a group-scoped search are remembered like every
  // other answer, an empty one included.
  mb.albumEditions(kGroup, "Nothing", std::nullopt);
  // A new box is needed, because the first one already says that an answer was received and would
  // pass the check without this hit.
  auto remembered = std::make_shared<NetworkReach::Box>();
  {
    NetworkReach::Binding binding(remembered);
    mb.albumEditions(kGroup, "Nothing", std::nullopt);
  }
  // One request for the plain search and one for the group-scoped search; the repeat of each costs
  // nothing.
  EXPECT_EQ(rig.asked(), 2u);
  EXPECT_TRUE(remembered->gotAnswer());
}

// A recording look-up answer whose releases name their groups with first
// dates, shaped after the real one.
std::string recordingWithGroups() {
  // Only the first two releases are given groups with dates; the rest of the shared answer stays
  // as it is.
  test::Json answer = test::sharedJson("musicbrainz-ws2/recording-get.json");
  answer["releases"][0]["release-group"] = {
      {"id", kGroup}, {"title", "Feast of Wire"}, {"first-release-date", "2003-02-17"}};
  // The id is upper case on purpose, while the test below asks for the same group in lower case.
  // The year 2004 also differs from the group's own answer, so the date returned shows which
  // source it came from.
  answer["releases"][1]["release-group"] = {{"id", "B0000000-0000-4000-8000-000000000002"},
                                            {"title", "Other"},
                                            {"first-release-date", "2004"}};
  return answer.dump();
}

// Forgetting has to clear the answers themselves and also what one answer left behind for another
// question, such as the first dates taken from a recording look-up.
TEST(ClientMemo, ForgetAnswersAsksEveryQuestionAgain) {
  test::ClientRig rig;
  test::routeRealAnswers(rig);
  const std::string otherGroup = "b0000000-0000-4000-8000-000000000002";
  // Set after the real answers so that it takes the place of the recording answer routed there.
  rig.server.route(std::string("/ws/2/recording/") + kRecording, Reply::ok(recordingWithGroups()));
  // The group's own answer says 1976-01-05, against 2004 from the recording look-up, so the two
  // sources cannot be mistaken for each other.
  rig.server.route("/ws/2/release-group/" + otherGroup,
                   Reply::ok(test::sharedAnswer("musicbrainz-ws2/releasegroup-get.json")));
  MusicBrainzClient& mb = *rig.client;
  // The order matters for the count: the recording is looked up before the first date, and the
  // track place before the editions, so that the later question of each pair is answered by the
  // earlier one. Twelve calls then need ten requests.
  const auto askAll = [&] {
    mb.searchRecordings("Alone Again Or", "Calexico", 25);
    mb.lookupByISRC("USA4C0409001");
    mb.lookupRecording(kRecording);
    mb.firstReleaseDate(otherGroup);
    mb.artistMBID("Bob Dylan");
    mb.artist("Bob Dylan", "Robert Zimmerman");
    mb.albumReleaseGroups(kArtist);
    mb.releaseTrackTitles(kGroup);
    mb.releaseFrontIDs(kGroup);
    mb.albumNameKnown("Blackout");
    mb.albumTrackPlace(kGroup, kRecording, "Alone Again Or", 204.5);
    mb.albumEditions(kGroup, "Alone Again Or", 204.5);
  };
  askAll();
  const std::size_t once = rig.asked();
  EXPECT_EQ(once, 10u);  // the first date came with the recording; the editions from memory
  EXPECT_EQ(mb.firstReleaseDate(otherGroup), "2004");
  askAll();
  // The second full round adds no request, so every one of these operations remembers its answer.
  EXPECT_EQ(rig.asked(), once);

  // Everything goes at once; no single kind of answer may survive this call.
  mb.forgetAnswers();
  // The date the recording look-up left is gone too: the group is asked for.
  EXPECT_EQ(mb.firstReleaseDate(otherGroup), "1976-01-05");
  askAll();
  // With ten requests a round this is 21: two full rounds and the one group request made just
  // above. That request comes on top because it was asked before the recording look-up could
  // supply the date again.
  EXPECT_EQ(rig.asked(), 2 * once + 1);
}

// A failed status raises an error and leaves nothing in memory. A 404 belongs here when it answers
// a search, as in the artist case, whereas for a single ISRC or recording it means absent.
TEST(ClientMemo, FailedStatusesFailAndAreNotRemembered) {
  struct Case {
    const char* path;
    Reply reply;
    Call call;
    // Requests made by one call. The 503 is tried four times before the client gives up; the other
    // statuses here fail at the first reply.
    std::size_t attempts;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"/ws/2/recording", Reply::withStatus(503, "busy"),
       [](auto& mb) { mb.searchRecordings("Alone Again Or", std::nullopt, 25); }, 4, "HTTP 503"},
      {"/ws/2/artist", Reply::withStatus(404), [](auto& mb) { mb.artistMBID("Nobody"); }, 1,
       "HTTP 404"},
      {"/ws/2/release-group", Reply::withStatus(500),
       [](auto& mb) { mb.albumReleaseGroups(kArtist); }, 1, "HTTP 500"},
      {"/ws/2/isrc/USA4C0409001", Reply::withStatus(400),
       [](auto& mb) { mb.lookupByISRC("USA4C0409001"); }, 1, "HTTP 400"},
      {"/ws/2/recording", Reply::withStatus(502),
       [](auto& mb) { mb.albumTrackPlace(kGroup, kRecording, "Alone Again Or", {}); }, 1,
       "HTTP 502"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::ClientRig rig;
    rig.server.route(c.path, c.reply);
    // The second round runs on the same client, which is the only way to see whether the failure
    // was remembered.
    for (int round = 1; round <= 2; ++round) {
      try {
        c.call(*rig.client);
        // Reached only when the call returns normally. The check does not stop the test, so the
        // request count below is still compared.
        ADD_FAILURE() << "no failure";
      } catch (const OrvellionError& error) {
        EXPECT_EQ(error.kind(), OrvellionError::Kind::musicBrainzLookupFailed);
        // The text holds the status alone; the "busy" body of the 503 does not appear in it.
        EXPECT_EQ(error.text(), c.text);
      }
      EXPECT_EQ(rig.asked(), round * c.attempts);  // asked again: nothing was remembered
    }
  }
}

// The retry happens inside one call: the caller gets the nine recordings and never learns of the
// 503. Only the final answer is kept.
TEST(ClientMemo, ABusyAnswerIsRetriedAndTheAnswerThenRemembered) {
  test::ClientRig rig;
  rig.server.script("/ws/2/recording",
                    {Reply::withStatus(503).header("Retry-After", "2"),
                     Reply::ok(test::sharedAnswer("musicbrainz-ws2/recording-search.json"))});
  EXPECT_EQ(rig.client->searchRecordings("Alone Again Or", std::nullopt, 25).size(), 9u);
  EXPECT_EQ(rig.client->searchRecordings("Alone Again Or", std::nullopt, 25).size(), 9u);
  // Both requests belong to the first call, the 503 and its retry; the second call is served from
  // memory.
  EXPECT_EQ(rig.asked(), 2u);
  const auto requests = rig.server.requests();
  // The retry must repeat the same question, or the answer would be stored under a question that
  // was never asked.
  EXPECT_EQ(requests[0].target, requests[1].target);
}

// Every operation that remembers its answer, over a body that is not JSON:
// the raising ones fail, the quiet ones answer empty, and none of them
// remembers anything, so the good body served next is asked for and kept.
TEST(ClientMemo, AGarbledBodyIsNeverRemembered) {
  struct Case {
    const char* name;
    const char* path;                                     // the path that answers garbage first
    std::function<std::size_t(MusicBrainzClient&)> call;  // the size of the answer
    // True where the operation raises an error on an unreadable body, false where it answers empty
    // instead.
    bool fails;
    std::size_t size;  // of the real answer
  };
  // These two turn every answer into a number, so that one loop can check them all: the length of
  // a list, or 1 and 0 for a value that is present or absent.
  const auto count = [](const auto& value) { return static_cast<std::size_t>(value.size()); };
  const auto present = [](const auto& value) { return value ? std::size_t{1} : std::size_t{0}; };
  const std::vector<Case> cases = {
      {"searchRecordings", "/ws/2/recording",
       [&](auto& mb) { return count(mb.searchRecordings("Alone Again Or", {}, 25)); }, true, 9},
      {"windowed search", "/ws/2/recording",
       [&](auto& mb) {
         return count(mb.searchRecordings("A", {}, 25, LengthRange{1, 9}));
       },
       true, 9},
      {"studio search", "/ws/2/recording",
       [&](auto& mb) { return count(mb.searchStudioAlbumRecordings("A", {}, 25, {})); }, true, 9},
      {"release search", "/ws/2/recording",
       [&](auto& mb) { return count(mb.searchRecordingsOnRelease("A", {}, "B", 25, {})); }, true,
       9},
      {"lookupByISRC", "/ws/2/isrc/USA4C0409001",
       [&](auto& mb) { return count(mb.lookupByISRC("USA4C0409001")); }, true, 9},
      {"lookupRecording", "/ws/2/recording/9408b8ce-9b95-4fb0-ac70-595d054a15c6",
       [&](auto& mb) { return present(mb.lookupRecording(kRecording)); }, true, 1},
      {"artist", "/ws/2/artist",
       [&](auto& mb) { return std::size_t{mb.artist("Bob Dylan", "Robert Zimmerman")}; }, false, 1},
      {"artistMBID", "/ws/2/artist", [&](auto& mb) { return present(mb.artistMBID("Bob Dylan")); },
       false, 1},
      {"albumReleaseGroups", "/ws/2/release-group",
       [&](auto& mb) { return count(mb.albumReleaseGroups(kArtist)); }, false, 10},
      {"albumNameKnown", "/ws/2/release-group",
       [&](auto& mb) { return std::size_t{mb.albumNameKnown("Blackout")}; }, true, 1},
      {"releaseTrackTitles", test::kTracklistTarget,
       [&](auto& mb) { return count(mb.releaseTrackTitles(kGroup)); }, false, 19},
      {"releaseFrontIDs", "/ws/2/release",
       [&](auto& mb) { return count(mb.releaseFrontIDs(kGroup)); }, false, 8},
      {"firstReleaseDate", "/ws/2/release-group/a22417bc-7068-3caa-8572-52af24a486eb",
       [&](auto& mb) { return present(mb.firstReleaseDate(kGroup)); }, true, 1},
      {"albumTrackPlace", "/ws/2/recording",
       [&](auto& mb) {
         return present(mb.albumTrackPlace(kGroup, kRecording, "Alone Again Or", {}));
       },
       true, 1},
      {"albumEditions", "/ws/2/recording",
       [&](auto& mb) { return count(mb.albumEditions(kGroup, "Alone Again Or", {})); }, true, 24},
      {"songEditions", "/ws/2/recording",
       [&](auto& mb) { return count(mb.songEditions(kGroup, "Alone Again Or", {})->editionDates); },
       true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ClientRig rig;
    test::routeRealAnswers(rig);
    // Only the path under test is garbled, and it has to be set after the real routes to replace
    // one of them. Operations that need a second path, such as songEditions, still get a good
    // answer there.
    rig.server.route(c.path, Reply::ok("<html>502 Bad Gateway</html>"));
    try {
      // A quiet operation has to come back empty here. If a raising one returns at all, the next
      // check reports it.
      EXPECT_EQ(c.call(*rig.client), 0u);
      EXPECT_FALSE(c.fails) << "an undecodable body answered";
    } catch (const OrvellionError& error) {
      EXPECT_TRUE(c.fails) << error.text();
      EXPECT_EQ(error.kind(), OrvellionError::Kind::musicBrainzLookupFailed);
      // A position of 0 means that the text begins with these words; what follows them is left
      // open.
      EXPECT_EQ(error.text().rfind("could not parse MusicBrainz ", 0), 0u) << error.text();
    }
    // An unreadable body is not retried, unlike a 503. The count is per path, because some
    // operations also ask elsewhere.
    EXPECT_EQ(rig.asked(c.path), 1u);
    // Routing the real answers again replaces the garbage, while the client keeps its memory. A
    // remembered empty answer would therefore show up in the next check.
    test::routeRealAnswers(rig);
    EXPECT_EQ(c.call(*rig.client), c.size);
    EXPECT_EQ(rig.asked(c.path), 2u);  // asked again
    EXPECT_EQ(c.call(*rig.client), c.size);
    EXPECT_EQ(rig.asked(c.path), 2u);  // and now remembered
  }
}

}  // namespace
}  // namespace orv
