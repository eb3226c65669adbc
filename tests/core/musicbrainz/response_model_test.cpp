// Strict reading of MusicBrainz answers: null is absent, unknown members are
// ignored, a wrong type anywhere fails the whole answer, scores never fail.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "musicbrainz/musicbrainz_response.h"

namespace orv {
namespace {

namespace MB = MusicBrainzResponse;

TEST(ResponseModel, MissingAndNullMembersAreAbsentAndUnknownMembersIgnored) {
  EXPECT_FALSE(MB::readEnvelope(R"({"created":"x","count":0,"offset":0})").recordings);
  EXPECT_FALSE(MB::readEnvelope(R"({"recordings":null})").recordings);

  // The odd shapes under `aliases` and `tags` would be type faults in a member the model knows;
  // the read still succeeds, so values of members outside the model go unchecked.
  const MB::Recording r = MB::readRecording(R"({
      "id":"r1","title":null,"length":null,"score":null,"video":null,"disambiguation":null,
      "aliases":[{"name":1}],"tags":{"odd":true},"isrcs":null,"releases":null,"artist-credit":null})");
  EXPECT_EQ(r.id, "r1");
  EXPECT_FALSE(r.title);
  EXPECT_FALSE(r.length);
  EXPECT_FALSE(r.score);
  EXPECT_FALSE(r.video);
  EXPECT_FALSE(r.isrcs);
  EXPECT_FALSE(r.releases);
  EXPECT_FALSE(r.artistCredit);
}

TEST(ResponseModel, SearchHitAndLookUpMediaKeepTheirOwnShapes) {
  // A search hit lists its tracks under `track` and a look-up under `tracks`. The reader fills the
  // member that matches the key and leaves the other absent, so code that handles both kinds of
  // answer has to look at both.
  const MB::Envelope e = MB::readEnvelope(R"({"recordings":[{"id":"a","releases":[{"id":"rel",
      "media":[{"position":1,"track-count":12,"track-offset":4,"track":[{"length":1000}]}]}]}]})");
  const MB::PressingMedium& hit = e.recordings->at(0).releases->at(0).media->at(0);
  EXPECT_FALSE(hit.tracks);
  // ASSERT rather than EXPECT, because the next line dereferences the optional.
  ASSERT_TRUE(hit.track);
  EXPECT_EQ(hit.track->at(0).length, 1000);
  EXPECT_EQ(hit.position, 1);
  EXPECT_EQ(hit.trackCount, 12);
  EXPECT_EQ(hit.trackOffset, 4);

  const MB::Recording r = MB::readRecording(
      R"({"id":"a","releases":[{"media":[{"tracks":[{"length":2000},{"length":null}]}]}]})");
  const MB::PressingMedium& lookUp = r.releases->at(0).media->at(0);
  ASSERT_TRUE(lookUp.tracks);
  EXPECT_EQ(lookUp.tracks->at(0).length, 2000);
  // A track with a null length stays in the list without a length, so the positions of its
  // neighbours don't shift.
  EXPECT_FALSE(lookUp.tracks->at(1).length);
  EXPECT_FALSE(lookUp.track);
}

TEST(ResponseModel, WholeNumbersWrittenWithAFractionReadAsIntegers) {
  // 215000.0 has nothing after the point that would be lost, so it is accepted; 215000.5 is among
  // the failing bodies below.
  EXPECT_EQ(MB::readRecording(R"({"length":215000.0})").length, 215000);
}

// Each body has exactly one fault, deep or shallow; each must fail the whole
// answer rather than only the member.
TEST(ResponseModel, AWrongTypeAnywhereFailsTheWholeAnswer) {
  // Null is absent as a member's value but a fault as an array element, as in the `recordings` and
  // `isrcs` cases. 1e300 is whole yet far beyond 64 bits. The last five bodies have no object at
  // the top, break off early or are not JSON, and they must raise the same error type as a wrong
  // member.
  const char* bodies[] = {
      R"({"recordings":[{"id":"a","releases":[{"media":[{"track":[{"length":"215000"}]}]}]}]})",
      R"({"recordings":[{"id":"a"},{"id":7}]})",
      R"({"recordings":{"id":"a"}})",
      R"({"recordings":[{"id":"a"},null]})",
      R"({"recordings":[{"id":"a","isrcs":["X",null]}]})",
      R"({"recordings":[{"id":"a","video":"true"}]})",
      R"({"recordings":[{"id":"a","length":215000.5}]})",
      R"({"recordings":[{"id":"a","length":1e300}]})",
      R"({"recordings":[{"id":"a","artist-credit":[{"artist":"Calexico"}]}]})",
      R"({"recordings":[{"id":"a","releases":[{"release-group":{"secondary-types":"Live"}}]}]})",
      R"({"recordings":[{"id":"a","releases":[{"count":"2"}]}]})",
      R"({"recordings":[{"id":"a","releases":[{"media":[{"track-offset":true}]}]}]})",
      R"([{"id":"a"}])",
      R"("recordings")",
      R"({"recordings":[)",
      "",
      "not json",
  };
  for (const char* body : bodies) {
    EXPECT_THROW(MB::readEnvelope(body), MB::DecodeError) << body;
  }
}

TEST(ResponseModel, DeeplyNestedAnswersFailWithoutExhaustingTheStack) {
  const std::size_t depth = 200000;
  // This body closes every bracket, so it is well-formed JSON, while `open` below ends at full
  // depth. A reader that used one stack frame per level would need 200000 of them for either.
  const std::string body =
      R"({"recordings":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  EXPECT_THROW(MB::readEnvelope(body), MB::DecodeError);
  const std::string open = R"({"recordings":)" + std::string(depth, '[');
  EXPECT_THROW(MB::readEnvelope(open), MB::DecodeError);
}

TEST(ResponseModel, DecodeErrorsNameThePlaceOfTheFault) {
  try {
    // The first recording is sound and the fault sits in the second, so the expected path has to
    // carry the index 1, counted from zero.
    MB::readEnvelope(
        R"({"recordings":[{"id":"a"},{"id":"b","releases":[{"media":[{"tracks":[{"length":"1"}]}]}]}]})");
    // Reached when nothing was thrown; without it the test would pass on a successful read.
    FAIL() << "decoded";
  } catch (const MB::DecodeError& e) {
    EXPECT_NE(std::string(e.what()).find("recordings[1].releases[0].media[0].tracks[0].length"),
              std::string::npos)
        << e.what();
  }
}

TEST(ResponseModel, ScoresAreReadFromAnyValueAndNeverFail) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> value;
  };
  // Fractions round to the nearest whole number, halves away from zero: 87.5 gives 88 and -87.5
  // gives -88. Text must be an optional sign and digits throughout, so a leading blank or a
  // decimal point leaves no value. 18446744073709551615 is one less than 2 to the 64th and doesn't
  // fit the signed type. INT64_MAX must come back exactly, which a detour through double would not
  // give, since double rounds it up.
  const Case cases[] = {
      {"87", 87},
      {"87.5", 88},
      {"-87.5", -88},
      {"87.4", 87},
      {"\"87\"", 87},
      {"\"+87\"", 87},
      {"\"-3\"", -3},
      {"\" 87\"", std::nullopt},
      {"\"87.0\"", std::nullopt},
      {"\"\"", std::nullopt},
      {"\"99999999999999999999\"", std::nullopt},
      {"true", std::nullopt},
      {"[87]", std::nullopt},
      {"{\"value\":87}", std::nullopt},
      {"1e300", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"9223372036854775807", INT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MB::readScore(c.json).value, c.value) << c.json;
  }
  // Inside an answer an unreadable score leaves a score without value.
  const MB::Recording r = MB::readRecording(R"({"id":"a","score":{"x":1}})");
  // The score itself is present and just its value is missing, unlike the null score in the first
  // test, which leaves the whole member absent.
  ASSERT_TRUE(r.score);
  EXPECT_FALSE(r.score->value);
}

}  // namespace
}  // namespace orv
