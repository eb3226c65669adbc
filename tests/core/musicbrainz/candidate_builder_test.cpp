// From one recording of an answer to a candidate with its release groups.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/musicbrainz_response.h"

namespace orv {
namespace {

namespace MB = MusicBrainzResponse;

// Hand-written JSON recordings go through the decoder, and the checks read the Candidate and the
// release groups that come out. The shared entry is build(): when nothing is decoded it records a
// failure and hands back an empty Candidate, so the caller goes on with its own checks. The
// helpers credit() and release() produce JSON fragments, which the table-driven tests join with
// commas into a "releases" array before calling build(). Every test makes its own input, so the
// tests can run in any order.
Candidate build(const std::string& recordingJson) {
  const auto c = MB::decodeRecording(recordingJson);
  EXPECT_TRUE(c) << recordingJson;
  return c.value_or(Candidate{});
}

constexpr const char* kSong = "a0000000-0000-0000-0000-000000000001";
constexpr const char* kOther = "b0000000-0000-0000-0000-000000000002";
constexpr const char* kVarious = "89ad4ac3-39f7-470e-963a-56509c546377";

// An empty id gives an entry with a name but no "artist" object, and an empty list gives "[]". So
// {kOther, ""} becomes two entries, the second naming nobody by id.
std::string credit(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ",";
    out += ids[i].empty() ? R"({"name":"x"})" : R"({"name":"x","artist":{"id":")" + ids[i] + "\"}}";
  }
  return out + "]";
}

// The extra text is raw JSON members without a leading comma, which is added here. With an empty
// extra the release holds nothing but its group, so it has no status, date or country.
std::string release(const std::string& group, const std::string& extra) {
  return R"({"release-group":{"id":")" + group + "\"}" + (extra.empty() ? "" : "," + extra) + "}";
}

TEST(CandidateBuilder, FieldsOfTheRecording) {
  const Candidate c = build(R"({"id":"rec","title":" Song ","length":0,"score":87,
      "isrcs":["USABC1234567"],"disambiguation":" live ","video":true,
      "artist-credit":[{"name":"Credited A","joinphrase":" & ","artist":{"id":"x","name":"Own A"}},
                       {"name":"B","artist":{"id":"y"}},{"joinphrase":" x "},
                       {"artist":{"name":"Own C"}}]})");
  EXPECT_EQ(c.recordingID, "rec");
  // The title keeps its outer spaces, as the note does further down; the decoder trims neither.
  EXPECT_EQ(c.title, " Song ");
  EXPECT_EQ(c.acoustID, "");
  EXPECT_FALSE(c.sources);
  EXPECT_DOUBLE_EQ(c.score, 0.87);
  // A length of 0 is a present value, not a missing one. An empty optional never equals 0.0, so
  // this also proves that the field was set; the next test covers the absent length.
  EXPECT_EQ(c.recordingDuration, 0.0);
  EXPECT_EQ(c.isrcs, std::vector<std::string>{"USABC1234567"});
  EXPECT_EQ(c.note, " live ");
  EXPECT_EQ(c.isVideo, true);
  // The credited name goes before the artist's own name, and each join phrase follows its entry.
  // The third entry has only " x " and still adds it: "Credited A" + " & " + "B" + " x " + "Own
  // C".
  EXPECT_EQ(c.artistCredit, "Credited A & B x Own C");
  EXPECT_EQ(c.artists, (std::vector<std::string>{"Own A", "B", "Own C"}));
  EXPECT_EQ(c.matchSource, Candidate::MatchSource::musicBrainzText);
  EXPECT_FALSE(c.releaseGroupID);
  EXPECT_FALSE(c.releaseDate);
  EXPECT_FALSE(c.discogsTrackPlace);
}

TEST(CandidateBuilder, ScoreNoteAndVideoEdges) {
  struct Case {
    const char* extra;
    double score;
  };
  // Scores are divided by 100 and held within 0 to 1, so 150 gives 1.0 rather than 1.5. A string
  // or null counts as 0 and does not cost the recording its place.
  for (const Case& c : {Case{R"("score":150)", 1.0}, Case{R"("score":-5)", 0.0},
                        Case{R"("score":"x")", 0.0}, Case{R"("score":null)", 0.0}}) {
    EXPECT_DOUBLE_EQ(build(std::string(R"({"id":"r",)") + c.extra + "}").score, c.score) << c.extra;
  }
  const Candidate plain = build(R"({"id":"r","video":false,"disambiguation":""})");
  EXPECT_FALSE(plain.isVideo);  // absent, not false
  // An empty disambiguation is treated like a missing one, so readers of the note need to test
  // only for its presence.
  EXPECT_FALSE(plain.note);
  EXPECT_FALSE(plain.recordingDuration);
  EXPECT_FALSE(plain.artistCredit);
  EXPECT_TRUE(plain.isrcs.empty());
}

TEST(CandidateBuilder, ARecordingWithoutIdGivesNoCandidate) {
  // The release group in this recording is usable, but without a recording id there is nothing to
  // hang it on. In a list, only the entry without an id is dropped and the others keep their
  // order.
  EXPECT_FALSE(MB::decodeRecording(R"({"title":"x","releases":[{"release-group":{"id":"g"}}]})"));
  const auto list = MB::decode(R"({"recordings":[{"id":"1"},{"title":"no id"},{"id":"3"}]})");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].recordingID, "1");
  EXPECT_EQ(list[1].recordingID, "3");
}

TEST(CandidateBuilder, GroupsAreListedOnceInFirstNamedOrder) {
  // Releases are folded into groups by group id. g2 is named first and so stays ahead of g1; its
  // second mention adds no entry and does not replace the title "Two". The release without a group
  // and the group without an id are passed over.
  const Candidate c = build(R"({"id":"r","releases":[
      {"release-group":{"id":"g2","title":"Two","primary-type":"Album","secondary-types":["Live"],
                        "first-release-date":" 1999 "}},
      {"status":"Official"},
      {"release-group":{"title":"no id"}},
      {"release-group":{"id":"g1","title":"[untitled]"}},
      {"release-group":{"id":"g2","title":"Two again"}}]})");
  ASSERT_EQ(c.releaseGroups.size(), 2u);
  const ReleaseGroupRef& two = c.releaseGroups[0];
  EXPECT_EQ(two.id, "g2");
  EXPECT_EQ(two.title, "Two");
  EXPECT_EQ(two.type, "Album");
  EXPECT_EQ(two.primaryType, "Album");
  EXPECT_EQ(two.secondaryTypes, std::vector<std::string>{"Live"});
  // Unlike the recording's title, the group's date is trimmed.
  EXPECT_EQ(two.firstReleaseDate, "1999");
  EXPECT_EQ(two.date, "1999");
  EXPECT_EQ(c.releaseGroups[1].id, "g1");
  EXPECT_FALSE(c.releaseGroups[1].title);  // a placeholder title
}

TEST(CandidateBuilder, EarliestReleaseDateStandsInForAMissingGroupDate) {
  const Candidate withGroupDate = build(R"({"id":"r","releases":[
      {"date":"1998-05-01","release-group":{"id":"g","first-release-date":"1999"}},
      {"date":"1997","release-group":{"id":"g"}}]})");
  // The group's own date wins even though one of its releases is dated earlier, 1997 against 1999.
  EXPECT_EQ(withGroupDate.releaseGroups[0].date, "1999");
  EXPECT_EQ(withGroupDate.releaseGroups[0].firstReleaseDate, "1999");

  const Candidate without = build(R"({"id":"r","releases":[
      {"date":" ","release-group":{"id":"g","first-release-date":""}},
      {"date":"1998-05-01","release-group":{"id":"g"}},
      {"date":" 1997 ","release-group":{"id":"g"}},
      {"date":"1997-xx","release-group":{"id":"g"}}]})");
  // The blank dates are ignored and " 1997 " is trimmed before it beats 1998-05-01. The malformed
  // "1997-xx" does not displace it.
  EXPECT_EQ(without.releaseGroups[0].date, "1997");
  EXPECT_FALSE(without.releaseGroups[0].firstReleaseDate);
}

TEST(CandidateBuilder, BootlegOnlyWhenEveryReleaseOfTheGroupIsUnofficial) {
  struct Case {
    std::vector<std::string> releases;
    std::optional<bool> bootleg;
  };
  // The flag is either true or absent, never false. One release that does not count as unofficial
  // is enough to leave it absent, as the Official beside the Bootleg shows. A release with no
  // status, or a blank one, is still spared by a country or a date.
  const Case cases[] = {
      {{R"("status":"Official")", R"("status":"Bootleg")"}, std::nullopt},
      {{R"("status":"bootleg")", R"("status":"Promotion")"}, true},
      {{""}, true},  // no status, date or country
      {{R"("country":"GB")"}, std::nullopt},
      {{R"("status":" ","date":"2001")"}, std::nullopt},
      {{R"("status":"Pseudo-Release")"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string releases;
    for (const std::string& r : c.releases) {
      if (!releases.empty()) releases += ",";
      releases += release("g", r);
    }
    const Candidate cand = build(R"({"id":"r","releases":[)" + releases + "]}");
    EXPECT_EQ(cand.releaseGroups.at(0).isBootleg, c.bootleg) << releases;
  }
}

TEST(CandidateBuilder, CreditFlagsOfTheGroups) {
  struct Case {
    const char* what;
    std::string songCredit;
    std::vector<std::string> releaseCredits;  // one release each, "" for no credit member
    std::optional<bool> various, song, other;
  };
  const std::string song = credit({kSong});
  // Each flag is true or absent. The song artist's flag needs the artist on every release that has
  // a credit, though others may stand beside them; the other-artist flag needs the artist missing
  // from all of them. A mixture sets neither. An entry without an id also blocks the other-artist
  // flag, and a credit to kVarious alone sets only the first flag, although its id differs from
  // the song artist's.
  const Case cases[] = {
      {"various alone", song, {credit({kVarious})}, true, std::nullopt, std::nullopt},
      {"song artist",
       song,
       {credit({kSong}), credit({kOther, kSong})},
       std::nullopt,
       true,
       std::nullopt},
      {"other artist", song, {credit({kOther})}, std::nullopt, std::nullopt, true},
      {"one entry without id",
       song,
       {credit({kOther, ""})},
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"mixed releases",
       song,
       {credit({kSong}), credit({kOther})},
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"release without credit takes no part",
       song,
       {"", "[]", credit({kOther})},
       std::nullopt,
       std::nullopt,
       true},
      {"song credit names no id",
       credit({""}),
       {credit({kOther})},
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"various and the song artist", song, {credit({kVarious, kSong})}, true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string releases;
    for (const std::string& cr : c.releaseCredits) {
      if (!releases.empty()) releases += ",";
      // "" leaves the artist-credit member out altogether, while "[]" writes an empty one. The
      // case about releases without credit needs both forms, since neither may affect the result.
      releases += release("g", cr.empty() ? "" : R"("artist-credit":)" + cr);
    }
    const Candidate cand = build(R"({"id":"r","artist-credit":)" + c.songCredit +
                                 R"(,"releases":[)" + releases + "]}");
    const ReleaseGroupRef& g = cand.releaseGroups.at(0);
    EXPECT_EQ(g.isVariousArtists, c.various) << c.what;
    EXPECT_EQ(g.isCreditedToSongArtist, c.song) << c.what;
    EXPECT_EQ(g.isCreditedToOtherArtist, c.other) << c.what;
  }
}

TEST(CandidateBuilder, ReleasedLengthsComeFromOfficialTrackLists) {
  const Candidate c = build(R"({"id":"r","releases":[
      {"status":"Official","media":[{"tracks":[{"length":215000},{"length":0},{"length":-4},{}]}]},
      {"status":"OFFICIAL","media":[{"tracks":[{"length":215000},{"length":190500}]},{}]},
      {"status":"Promotion","media":[{"tracks":[{"length":100000}]}]},
      {"media":[{"tracks":[{"length":101000}]}]},
      {"status":"Official","media":[{"track":[{"length":102000}]}]}]})");
  // Milliseconds become seconds, sorted and without repeats: 215000 appears on two releases but
  // gives a single 215.0, and 190500 gives 190.5. Zero, negative and missing lengths are skipped.
  // The promotion, the release without a status and the list under "track" instead of "tracks" add
  // nothing; the status is compared without regard to case.
  EXPECT_EQ(c.releasedLengths, (std::vector<double>{190.5, 215.0}));
  // None of these releases names a group, so lengths are gathered from releases that contribute no
  // group at all.
  EXPECT_TRUE(c.releaseGroups.empty());
}

TEST(CandidateBuilder, LateAlbumsAreMarkedOnTheBuiltGroups) {
  // The country on the second release matters: it has no status, and without the country its group
  // would count as unofficial and no longer as an earlier album. With it, 2003 and 2005 both
  // precede the album of 2010.
  const Candidate c = build(R"({"id":"r","releases":[
      {"status":"Official","release-group":{"id":"a","title":"Early","first-release-date":"2003"}},
      {"country":"GB","release-group":{"id":"b","title":"Middle","first-release-date":"2005-12"}},
      {"status":"Official","release-group":{"id":"c","title":"[Later]","primary-type":"Album","first-release-date":"2010-03-01"}}]})");
  ASSERT_EQ(c.releaseGroups.size(), 3u);
  EXPECT_FALSE(c.releaseGroups[0].isLateAlbum);
  EXPECT_EQ(c.releaseGroups[2].isLateAlbum, true);
  EXPECT_EQ(c.releaseGroups[2].title, "Later");

  // Groups whose every release is unofficial are no earlier albums.
  const Candidate unofficial = build(R"({"id":"r","releases":[
      {"release-group":{"id":"a","title":"Early","first-release-date":"2003"}},
      {"release-group":{"id":"b","title":"Middle","first-release-date":"2005-12"}},
      {"status":"Official","release-group":{"id":"c","title":"Later","primary-type":"Album","first-release-date":"2010"}}]})");
  EXPECT_FALSE(unofficial.releaseGroups.at(2).isLateAlbum);
}

TEST(CandidateBuilder, JoinArtistCreditAndUnofficialTest) {
  EXPECT_FALSE(MB::joinArtistCredit(std::nullopt));
  EXPECT_FALSE(MB::joinArtistCredit(std::vector<MB::ArtistCredit>{}));
  // A credit whose only text is a space joins to a blank string, which is reported as no credit
  // rather than as " ".
  EXPECT_FALSE(MB::joinArtistCredit(std::vector<MB::ArtistCredit>{{std::nullopt, " ", {}}}));

  struct Case {
    std::optional<std::string> status, date, country;
    bool unofficial;
  };
  // A status that is not blank decides alone, after trimming and without regard to case. Only a
  // missing or blank status leads on to the date and country, where one value that is not blank is
  // enough to count as released; blanks such as " " count as missing.
  const Case cases[] = {
      {"promotion", std::nullopt, std::nullopt, true},
      {" Cancelled ", std::nullopt, std::nullopt, true},
      {"Pseudo-Release", std::nullopt, std::nullopt, false},
      {" ", "2001", std::nullopt, false},
      {std::nullopt, " ", "XW", false},
      {std::nullopt, " ", " ", true},
      {std::nullopt, std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MB::countsAsUnofficial(c.status, c.date, c.country), c.unofficial)
        << c.status.value_or("-") << "/" << c.date.value_or("-") << "/" << c.country.value_or("-");
  }
}

}  // namespace
}  // namespace orv
