// Reading AcoustID answers (the real ones among the shared fixtures and
// answers shaped after them) and turning them into the recogniser's hints,
// judged by the real recognition gate.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "musicbrainz/musicbrainz_response.h"
#include "recognition/acoustid_answer.h"
#include "recognition/acoustid_hints.h"
#include "recognition/shazam_gate.h"
#include "support/file_io.h"
#include "testlib/candidate_records.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using Json = nlohmann::json;

std::string shared(const std::string& name) {
  const auto bytes = FileIO::readFile(test::sharedFixture("musicbrainz-picard/" + name));
  if (!bytes) throw std::runtime_error("missing fixture " + name);
  return std::string(bytes->begin(), bytes->end());
}

// A look-up answer with one result holding the fixture's recording.
std::string answerWith(const std::string& recordingFixture, double score) {
  return Json{
      {"status", "ok"},
      {"results",
       Json::array({{{"id", "9ff0e0a7-0b47-4b32-9a1e-6c1c7b3c2c11"},
                     {"score", score},
                     {"recordings", Json::array({Json::parse(shared(recordingFixture))})}}})}}
      .dump();
}

TEST(AcoustIDAnswer, TheRealAnswersRead) {
  // A full answer: one result, one recording without any metadata between two.
  const AcoustIDAnswer noMetadata = AcoustIDAnswer::decode(shared("acoustid_no_metadata.json"));
  EXPECT_TRUE(noMetadata.isOK());
  ASSERT_EQ(noMetadata.results.size(), 1u);
  EXPECT_DOUBLE_EQ(noMetadata.results[0].score, 0.946796);
  ASSERT_EQ(noMetadata.results[0].recordings.size(), 3u);
  EXPECT_EQ(noMetadata.results[0].recordings[0].title, "Hocus Pocus");
  EXPECT_EQ(noMetadata.results[0].recordings[0].artistCredit(), "Focus");
  EXPECT_FALSE(noMetadata.results[0].recordings[1].title);
  EXPECT_FALSE(noMetadata.results[0].recordings[1].artistCredit());

  // A recording with everything, and one whose every field is null.
  const auto sheeran = AcoustIDRecording::read(Json::parse(shared("acoustid.json")));
  EXPECT_EQ(sheeran.title, "Nina");
  EXPECT_EQ(sheeran.artistCredit(), "Ed Sheeran");
  EXPECT_EQ(sheeran.duration, 225);
  const auto nothing = AcoustIDRecording::read(Json::parse(shared("acoustid_null.json")));
  EXPECT_FALSE(nothing.id);
  EXPECT_FALSE(nothing.title);
  EXPECT_FALSE(nothing.duration);
  EXPECT_FALSE(nothing.artistCredit());
}

TEST(AcoustIDAnswer, AMemberOfTheWrongTypeFailsTheWholeAnswer) {
  for (const char* body : {
           R"({"status":"ok","results":[{"score":"0.9","recordings":[]}]})",
           R"({"status":"ok","results":[{"score":0.9,"recordings":[{"title":7}]}]})",
           R"({"status":"ok","results":{"score":0.9}})",
           R"({"status":"ok","results":[null]})",
           R"(["status","ok"])",
           "not json",
       }) {
    EXPECT_THROW(AcoustIDAnswer::decode(body), MusicBrainzResponse::DecodeError) << body;
  }
  // Null members and results without recordings read as absent and empty.
  const auto sparse = AcoustIDAnswer::decode(
      R"({"status":"ok","results":[{"id":null,"score":null},{"score":0.8,"recordings":null}]})");
  ASSERT_EQ(sparse.results.size(), 2u);
  EXPECT_EQ(sparse.results[0].score, 0);
  EXPECT_TRUE(sparse.results[1].recordings.empty());
}

TEST(AcoustIDAnswer, ACreditJoinsItsArtists) {
  const auto recording = AcoustIDRecording::read(Json::parse(R"({"artists":[
      {"name":"Calexico","joinphrase":" feat. "},{"name":"Iron & Wine"},{"name":"  "},
      {"name":"Someone"}]})"));
  EXPECT_EQ(recording.artistCredit(), "Calexico feat. Iron & Wine & Someone");
}

// --- From answer to hints.

struct HintCase {
  const char* name;
  std::string answer;
  double fileDuration;
  std::vector<ShazamHint> expected;
};

std::string resultsAnswer(const Json& results) {
  return Json{{"status", "ok"}, {"results", results}}.dump();
}

Json result(double score, Json recordings) {
  return {{"id", "r"}, {"score", score}, {"recordings", std::move(recordings)}};
}

Json rec(const char* title, const char* artist, double duration) {
  return {{"id", std::string("id-") + title},
          {"title", title},
          {"duration", duration},
          {"artists", Json::array({{{"name", artist}}})}};
}

TEST(AcoustIDHints, TheEvidenceOfOneFingerprintMapsOntoOneOrTwoHints) {
  const ShazamHint focus = test::hint("Hocus Pocus", "Focus");
  const ShazamHint sheeran = test::hint("Nina", "Ed Sheeran");
  const std::vector<HintCase> cases = {
      // The real answer: 0.95, the first recording (200 s) within 7 s of the file.
      {"strong, length agrees", shared("acoustid_no_metadata.json"), 203, {focus, focus}},
      // The length agrees with the third recording only; it is chosen.
      {"strong, a later recording's length agrees",
       shared("acoustid_no_metadata.json"),
       210,
       {focus, focus}},
      {"strong, no length agrees", shared("acoustid_no_metadata.json"), 260, {focus}},
      {"strong, file length not measured", shared("acoustid_no_metadata.json"), 0, {focus}},
      {"weak", answerWith("acoustid.json", 0.7), 225, {sheeran}},
      {"below the lead score", answerWith("acoustid.json", 0.49), 225, {}},
      {"a recording without any field", answerWith("acoustid_null.json", 0.99), 225, {}},
      {"exactly the strong score", answerWith("acoustid.json", 0.9), 218, {sheeran, sheeran}},
      {"7.01 s off", answerWith("acoustid.json", 0.95), 232.01, {sheeran}},
      {"best score first",
       resultsAnswer(Json::array({result(0.6, Json::array({rec("Other", "Band", 225)})),
                                  result(0.97, Json::array({rec("Nina", "Ed Sheeran", 225)}))})),
       225,
       {sheeran, sheeran}},
      {"a result without recordings is passed over",
       resultsAnswer(Json::array({result(0.99, Json::array()),
                                  result(0.8, Json::array({rec("Nina", "Ed Sheeran", 225)}))})),
       225,
       {sheeran}},
      {"no results", resultsAnswer(Json::array()), 225, {}},
  };
  for (const HintCase& c : cases) {
    const AcoustIDAnswer answer = AcoustIDAnswer::decode(c.answer);
    EXPECT_EQ(AcoustIDHints::hints(AcoustIDHints::heard(answer, c.fileDuration), c.fileDuration),
              c.expected)
        << c.name;
  }
}

TEST(AcoustIDHints, TheGateStillStopsAStrongWrongAnswer) {
  // AcoustID is sure it heard "Hocus Pocus" (200 s) in a 203-second file.
  const auto heard =
      AcoustIDHints::heard(AcoustIDAnswer::decode(shared("acoustid_no_metadata.json")), 203);
  const auto hints = AcoustIDHints::hints(heard, 203);
  ASSERT_EQ(hints.size(), 2u);
  auto gate = [&](const Candidate& c) {
    return ShazamPrimaryRules::firstFailure(c, hints, 203, {}, std::nullopt, std::nullopt, false);
  };
  EXPECT_EQ(gate(test::song("a", "Hocus Pocus", "Focus", 201)), std::nullopt);
  // The database's recording is far longer than the file: the length check stops it.
  EXPECT_EQ(gate(test::song("b", "Hocus Pocus", "Focus", 400)), "length");
  // Another song or another artist: stopped before anything else.
  EXPECT_EQ(gate(test::song("c", "Sylvia", "Focus", 203)), "shazam-disagrees");
  EXPECT_EQ(gate(test::song("d", "Hocus Pocus", "Someone Else", 203)), "shazam-disagrees");
  // Another version of the song.
  EXPECT_EQ(gate(test::song("e", "Hocus Pocus (Live)", "Focus", 203)), "version");
  // A weak answer never gets past one section.
  const auto weak = AcoustIDHints::hints(
      AcoustIDHints::heard(AcoustIDAnswer::decode(answerWith("acoustid.json", 0.8)), 225), 225);
  EXPECT_EQ(ShazamPrimaryRules::firstFailure(test::song("f", "Nina", "Ed Sheeran", 225), weak, 225,
                                             {}, std::nullopt, std::nullopt, false),
            "one-section");
}

}  // namespace
}  // namespace orv
