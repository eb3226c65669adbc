// A song known only by its sound: no tags and a name of digits, heard
// through its fingerprint at a loopback AcoustID server and found in the
// loopback MusicBrainz, with every request each service was asked.
#include <gtest/gtest.h>

#include "end_to_end_rig.h"
#include "recognition/acoustid_recognizer.h"

namespace orv {
namespace {

using test::Json;
using Reply = test::HttpTestServer::Reply;
using Lines = std::vector<std::string>;

const std::string kCalexico = "Calexico";
const std::string kStudioTake = "9408b8ce-9b95-4fb0-ac70-595d054a15c6";     // Feast of Wire
const std::string kRoadAtlasTake = "cc5b461e-7ee4-46b9-959a-468fba47efa6";  // a compilation
const std::string kDungerTake = "6dbb03ca-e96a-47a1-ae2e-d7e28abd52ea";     // with Nicolai Dunger
const std::string kFeastOfWire = "a22417bc-7068-3caa-8572-52af24a486eb";
// Joined to the query between the artist and the length range. The whole search URL is the route's
// key, so this text must match what the client sends character for character.
const std::string kStudioOnly =
    " AND primarytype:album AND status:official AND NOT secondarytype:*";

// An AcoustID answer shaped after the real one: one result, one recording.
std::string heardAnswer(double score, double duration) {
  return Json{
      {"status", "ok"},
      {"results",
       Json::array({{{"id", "5f4a5a3c-6a0b-4c1a-9d5e-0e6f7a8b9c0d"},
                     {"score", score},
                     {"recordings",
                      Json::array({{{"id", kStudioTake},
                                    {"title", "Alone Again Or"},
                                    {"duration", duration},
                                    {"artists",
                                     Json::array({{{"id", "5e372a49-5672-4fb8-ba14-18c90780c4f9"},
                                                   {"name", kCalexico}}})}}})}}})}}
      .dump();
}

struct FingerprintRig : test::EndToEndRig {
  // Swaps the rig's recogniser for a real AcoustID client that talks to the loopback server, so
  // the hints come from an HTTP answer and not from a list set by the test.
  FingerprintRig() {
    AcoustIDClient::Settings settings;
    settings.baseURL = acoustID.url("");
    auto client = std::make_shared<AcoustIDClient>(
        std::make_shared<CurlUrlLoader>(test::TransportRig::loaderSettings()),
        RateLimiter::on(clock, AcoustIDClient::minInterval), settings,
        [this] { return clock.now(); },
        [this](double seconds) { clock.sleepFor(seconds, TaskContext::currentStopToken()); });
    AcoustIDRecognizer::Parts parts;
    parts.client = client;
    parts.key = [] { return std::optional<std::string>("testKey1"); };
    service.shazam = std::make_shared<AcoustIDRecognizer>(std::move(parts));
  }
  test::HttpTestServer acoustID;
};

// The texts go between the quotes as they stand, so this suits plain names that need no escaping.
std::string recordingQuery(const std::string& title, const std::string& artist) {
  return "recording:\"" + title + "\" AND artist:\"" + artist + "\"";
}

TEST(FingerprintEndToEnd, ASongWithoutTagsIsHeardAndFoundConfidently) {
  FingerprintRig rig;
  // With no tags and a name of digits there is no text to search by, so the title and artist in
  // the searches below can only come from the fingerprint's answer.
  const std::string path = rig.song("0206.mp3", 204.5, {});
  rig.acoustID.route("/v2/lookup", Reply::ok(heardAnswer(0.96, 204)));
  const auto window = rig.window(path);
  const std::string titleSearch =
      rig.search(recordingQuery("Alone Again Or", kCalexico) + rig.lengths(window));
  const std::string studioSearch =
      rig.search(recordingQuery("Alone Again Or", kCalexico) + kStudioOnly + rig.lengths(window));
  // The compilation is put first on purpose: picking the studio take must come from the run's own
  // ranking, not from the order of the answer.
  rig.server.route(titleSearch,
                   Reply::ok(test::searchAnswer({test::sampleRecording(kRoadAtlasTake),
                                                 test::sampleRecording(kStudioTake),
                                                 test::sampleRecording(kDungerTake)})));
  // Each candidate's full record is looked up, so all three need a route. The date given with the
  // group is the first release date of Feast of Wire.
  for (const std::string& id : {kRoadAtlasTake, kStudioTake, kDungerTake}) {
    rig.server.route(rig.lookup(id), Reply::ok(test::lookupAnswer(test::sampleRecording(id),
                                                                  {{kFeastOfWire, "2003-02-18"}})));
  }
  rig.server.route(studioSearch,
                   Reply::ok(test::searchAnswer({test::sampleRecording(kStudioTake)})));

  const auto row = rig.identify(path);

  EXPECT_EQ(rig.acoustID.requests("/v2/lookup").size(), 1u);
  // Comparing whole lists pins both order and number of requests. The look-ups run studio, Dunger,
  // Road Atlas, although the search answered Road Atlas first, and the studio album search comes
  // last.
  EXPECT_EQ(rig.asked(), (Lines{titleSearch, rig.lookup(kStudioTake), rig.lookup(kDungerTake),
                                rig.lookup(kRoadAtlasTake), studioSearch}));
  EXPECT_TRUE(row.verdict.isConfident);
  ASSERT_TRUE(row.verdict.candidate);
  EXPECT_EQ(row.verdict.candidate->recordingID, kStudioTake);
  EXPECT_EQ(row.proposed.title, "Alone Again Or");
  EXPECT_EQ(row.proposed.artist, kCalexico);
  EXPECT_EQ(row.proposed.album, "Feast of Wire");
}

TEST(FingerprintEndToEnd, AWeakAnswerLeadsTheSearchesButTheUserPicks) {
  FingerprintRig rig;
  const std::string path = rig.song("0207.mp3", 204.5, {});
  // The song and duration are those of the confident test and only the score falls, from 0.96 to
  // 0.7, so the changed verdict rests on the answer's score along with the shorter list of copies
  // found.
  rig.acoustID.route("/v2/lookup", Reply::ok(heardAnswer(0.7, 204)));
  const auto window = rig.window(path);
  const std::string titleSearch =
      rig.search(recordingQuery("Alone Again Or", kCalexico) + rig.lengths(window));
  rig.server.route(titleSearch,
                   Reply::ok(test::searchAnswer({test::sampleRecording(kStudioTake)})));
  rig.server.route(rig.lookup(kStudioTake),
                   Reply::ok(test::lookupAnswer(test::sampleRecording(kStudioTake),
                                                {{kFeastOfWire, "2003-02-18"}})));

  const auto row = rig.identify(path);

  EXPECT_EQ(rig.acoustID.requests("/v2/lookup").size(), 1u);
  // Only the first request is pinned: the weak answer must still lead the search. What is asked
  // after it is left open.
  EXPECT_EQ(rig.asked().front(), titleSearch);
  EXPECT_FALSE(row.verdict.isConfident);
  // Nothing is proposed without confidence, yet the heard take stays the first option, so the user
  // can accept it by hand.
  EXPECT_EQ(row.proposed, row.current);
  // Stops the test here when the list is empty, since front() on an empty vector is undefined.
  ASSERT_FALSE(row.options.empty());
  EXPECT_EQ(row.options.front().candidate.recordingID, kStudioTake);
}

}  // namespace
}  // namespace orv
