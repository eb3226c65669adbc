// The hits of one searched title as candidates: split by version, one hit per
// album of each, split by playing-time run, and rebuilt later from the
// recording id.
#include "catalogue/lookup_candidates.h"

#include <gtest/gtest.h>

#include "lookup_rows.h"

namespace orv {
namespace {

using namespace LookupFilesMapping;
using test::hit;
using Groups = std::vector<std::string>;

// Song rows carry the bare group id, so the runs tests expect "d" where the candidate tests expect
// "lookup:d".
Groups groupsOf(const std::vector<Hit>& hits) {
  Groups out;
  for (const Hit& h : hits) out.push_back(h.song.group);
  return out;
}

// A candidate's groups keep the order the candidate gives them, so comparing this list checks the
// sorting as well as the members.
Groups groupsOf(const Candidate& c) {
  Groups out;
  for (const auto& g : c.releaseGroups) out.push_back(g.id);
  return out;
}

// The dates only mark which of two otherwise equal hits was kept. At 5 releases each the earlier
// one stays.
TEST(LookupCandidates, BestPerGroupKeepsTheFirstWithTheMostReleases) {
  auto first = hit("rg-2", {200}, 5);
  first.song.date = "first";
  auto second = hit("rg-2", {200}, 5);
  second.song.date = "second";
  // The result is ordered by group, not by input: rg-1 came last and stands first.
  EXPECT_EQ(bestPerGroup({first, second, hit("rg-1", {200}, 1)}),
            (std::vector<Hit>{hit("rg-1", {200}, 1), first}));
  // With 7 releases against 5 the later hit wins, so position decides only a tie.
  second.song.releases = 7;
  EXPECT_EQ(bestPerGroup({first, second}), std::vector<Hit>{second});
}

// A plain title has the empty key. Where several brackets name a version, one can settle it, as
// live does over the acoustic one. A remix also keeps its own name after the colon, so that two
// different remixes stay apart.
TEST(LookupCandidates, VersionKeys) {
  EXPECT_EQ(versionKey("Sommarnatt"), "");
  EXPECT_EQ(versionKey("Sommarnatt (Live)"), "live");
  EXPECT_EQ(versionKey("Sommarnatt (Akustisk) [Live at Cirkus]"), "live");
  EXPECT_EQ(versionKey("Sommarnatt (Club Remix)"), "mix+remix:club remix");
  EXPECT_EQ(versionKey("Sommarnatt (Versión en Español)"), "spanish version");
}

// Hits are chained in order of length, whatever their order in the list. From 200 the steps are 2
// s to 202 and 3 s to 205, which stay together; the 4 s to 209 start a new run.
TEST(LookupCandidates, RunsChainLengthsAtMostThreeSecondsApart) {
  const auto made =
      runs({hit("a", {209}, 1), hit("b", {205}, 1), hit("c", {202}, 1), hit("d", {200}, 1)},
           std::nullopt);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(groupsOf(made[0].hits), (Groups{"d", "c", "b"}));
  EXPECT_EQ(made[0].low, 200.0);
  EXPECT_EQ(made[0].high, 205.0);
  EXPECT_EQ(groupsOf(made[1].hits), (Groups{"a"}));
  EXPECT_EQ(made[1].low, 209.0);
  // 200, 203, 206, 209 chain into one run although its ends are 9 s apart.
  EXPECT_EQ(runs({hit("a", {200}, 1), hit("b", {203}, 1), hit("c", {206}, 1), hit("d", {209}, 1)},
                 std::nullopt)
                .size(),
            1u);
}

// Hits without a length cannot be placed by time, so one run has to take them all. Both runs here
// sum to 3 releases, and the tie goes to the 200 s run.
TEST(LookupCandidates, TheRunWithTheMostReleasesTakesTheUntimedHits) {
  const auto made =
      runs({hit("long", {260}, 3), hit("short", {200}, 3), hit("untimed", {}, 1)}, std::nullopt);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(groupsOf(made[0].hits), (Groups{"short", "untimed"}));  // equal sums: the shorter
  EXPECT_TRUE(made[0].withUnknown);
  EXPECT_FALSE(made[1].withUnknown);

  // When no hit has a length, the single run has neither low nor high, and only withUnknown tells
  // what it admits.
  const auto untimedOnly = runs({hit("a", {}, 1), hit("b", {}, 2)}, std::nullopt);
  ASSERT_EQ(untimedOnly.size(), 1u);
  EXPECT_EQ(untimedOnly[0],
            (LookupFilesMapping::Run{{hit("a", {}, 1), hit("b", {}, 2)}, {}, {}, true}));
  // No hits give no run at all, with or without a range.
  EXPECT_TRUE(runs({}, std::nullopt).empty());
  EXPECT_TRUE(runs({}, LengthRange{1, 2}).empty());
}

// A range replaces the chaining. Hit "a" gets in by its second length, 240, and comes back with
// that length moved to the front, since the first length is the one lengthOf reads. The 300 s of
// "b" lie outside.
TEST(LookupCandidates, ALengthRangeMakesOneRunOfTheHitsInside) {
  const auto made = runs({hit("a", {180, 240}, 1), hit("b", {300}, 1)}, LengthRange{235, 245});
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].hits, std::vector<Hit>{hit("a", {240, 180}, 1)});
  // The ends are those of the range asked for, 235 and 245, not the 240 s of the hit found.
  EXPECT_EQ(made[0].low, 235.0);
  EXPECT_EQ(made[0].high, 245.0);
  EXPECT_TRUE(made[0].withUnknown);
  EXPECT_TRUE(runs({hit("b", {300}, 1)}, LengthRange{235, 245}).empty());
}

// The 9 releases of "c" count for nothing because it has no length. Between "a" and "b", equal at
// 2 releases, 205 is taken although "b" stands first in the list.
TEST(LookupCandidates, LengthOfTheHitWithTheMostReleases) {
  EXPECT_EQ(lengthOf({hit("b", {210}, 2), hit("a", {205}, 2), hit("c", {}, 9)}), 205);
  // Of the chosen hit the first length is used, 210, not its shortest.
  EXPECT_EQ(lengthOf({hit("a", {205}, 1), hit("b", {210, 200}, 2)}), 210);
  EXPECT_FALSE(lengthOf({hit("c", {}, 9)}));
}

// These keys let an album named by the caller match a catalogue title spelled otherwise; the
// only-album test below depends on both volume spellings giving one key.
TEST(LookupCandidates, AlbumKeys) {
  EXPECT_EQ(albumKey("Greatest Hits, Volume 2"), "greatest hits vol 2");
  EXPECT_EQ(albumKey("Greatest Hits Vol. 2"), "greatest hits vol 2");
  EXPECT_EQ(albumKey("Nordljus & Mörker"), "nordljus and morker");
}

// Version splits the hits before length does. The plain ones at 190, 215 and 216 make two runs,
// 190 alone and 215 to 216; the live hit at 251 is a candidate of its own.
TEST(LookupCandidates, OneCandidatePerVersionAndRun) {
  const std::vector<Hit> hits = {hit("rg-studio", {215}, 9), hit("rg-best", {216}, 2),
                                 hit("rg-live", {251}, 3, "Sommarnatt (Live)"),
                                 hit("rg-radio", {190}, 1)};
  const auto made = candidates(hits, {"zoe vale"}, "sommarnatt", std::nullopt, std::nullopt);
  ASSERT_EQ(made.size(), 3u);
  // The plain title first: its runs by length, then the live version.
  EXPECT_EQ(made[0].recordingID, "lookup:zoe vale|0|sommarnatt||190.0|190.0|0|190|0");
  EXPECT_EQ(made[1].recordingID, "lookup:zoe vale|0|sommarnatt||215.0|216.0|0|215|0");
  EXPECT_EQ(groupsOf(made[1]),
            (Groups{"lookup:rg-studio", "lookup:rg-best"}));  // undated: most releases first
  // The length is that of rg-studio, with 9 releases against 2, and the recording id carries it as
  // 215 after the run's ends 215.0 and 216.0.
  EXPECT_EQ(made[1].recordingDuration, 215.0);
  EXPECT_EQ(made[2].recordingID, "lookup:zoe vale|0|sommarnatt|live|251.0|251.0|0|251|0");
  EXPECT_EQ(made[2].title, "Sommarnatt (Live)");
  EXPECT_EQ(made[2].artistCredit, "Zoë Vale");
  EXPECT_EQ(made[2].artists, std::vector<std::string>{"Zoë Vale"});
  EXPECT_EQ(made[2].score, 1.0);
  EXPECT_EQ(made[2].matchSource, Candidate::MatchSource::musicBrainzText);
  EXPECT_TRUE(made[2].isrcs.empty());
  EXPECT_FALSE(made[2].releaseGroupTitle);
}

// 215 and 217 are 2 s apart and form one run, kept because rg-a is on the named album. The run at
// 300 has no hit there and is dropped.
TEST(LookupCandidates, OnlyAlbumKeepsRunsWithAHitOnThatAlbum) {
  auto onAlbum = hit("rg-a", {215}, 1);
  onAlbum.album.title = "Greatest Hits, Volume 2";
  auto elsewhere = hit("rg-b", {217}, 5);
  elsewhere.viaAlias = true;
  const std::vector<Hit> hits = {onAlbum, elsewhere, hit("rg-c", {300}, 1)};
  const auto made =
      candidates(hits, {"zoe vale"}, "sommarnatt", std::nullopt, "Greatest Hits Vol. 2");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(groupsOf(made[0]).size(), 2u);      // still every album of the run
  // By releases alone rg-b, with 5 against 1, would have set 217.
  EXPECT_EQ(made[0].recordingDuration, 215.0);  // the length from the named album
  // The 1 after the artist key comes from rg-b: one hit found through an alias is enough to mark
  // the whole candidate.
  EXPECT_EQ(made[0].recordingID, "lookup:zoe vale|1|sommarnatt||215.0|217.0|0|215|0");
}

// The mark depends on the other albums in the list. Alone, one release is few and two are not;
// beside an album on 50 releases, 10 still pass and 9 do not.
TEST(LookupCandidates, PlainAlbumsOnFewReleasesBecomeMinorReleases) {
  const auto groupOf = [](const std::vector<Hit>& hits, const std::string& group) {
    RecordingID id;
    const Candidate c = candidate(id, hits, hits);
    for (const auto& g : c.releaseGroups) {
      if (g.id == "lookup:" + group) return g;
    }
    return ReleaseGroupRef{};
  };
  EXPECT_EQ(groupOf({hit("one", {200}, 1)}, "one").secondaryTypes,
            std::vector<std::string>{"Minor release"});
  EXPECT_TRUE(groupOf({hit("two", {200}, 2)}, "two").secondaryTypes.empty());
  const std::vector<Hit> three = {hit("a", {200}, 50), hit("b", {200}, 10), hit("c", {200}, 9)};
  EXPECT_TRUE(groupOf(three, "b").secondaryTypes.empty());
  EXPECT_EQ(groupOf(three, "c").secondaryTypes, std::vector<std::string>{"Minor release"});
}

// A song without a date of its own falls back on its album's, which puts "d" first with 1998. A
// bare year sorts before a day in that year, and the 9 releases of "a" do not lift it above dated
// groups.
TEST(LookupCandidates, ReleaseGroupsInDateOrderUndatedLast) {
  auto undated = hit("a", {200}, 9);
  auto year = hit("b", {200}, 3);
  year.song.date = "1999";
  auto day = hit("c", {200}, 3);
  day.song.date = "1999-05-01";
  auto albumDated = hit("d", {200}, 3);
  albumDated.album.date = "1998";
  RecordingID id;
  EXPECT_EQ(groupsOf(candidate(id, {undated, day, year, albumDated}, {})),
            (Groups{"lookup:d", "lookup:b", "lookup:c", "lookup:a"}));
  // The duration is drawn from the second list alone: the hit has 200 s, but that list is empty.
  EXPECT_EQ(candidate(id, {undated}, {}).recordingDuration, std::nullopt);
}

// The credit is kept whole for display, while the artist list drops the guest.
TEST(LookupCandidates, AFeaturedArtistLeavesTheMainArtist) {
  auto h = hit("rg-1", {200}, 1);
  h.song.credit = "Zoë Vale feat. Tomas Brae";
  const Candidate c = candidate(RecordingID{}, {h}, {h});
  EXPECT_EQ(c.artistCredit, "Zoë Vale feat. Tomas Brae");
  EXPECT_EQ(c.artists, std::vector<std::string>{"Zoë Vale"});
}

// The id's interval is 235 to 245 and the hit's lengths are 300, then 240. Without windowed the
// 300 is tested and fails; with it the 240 is found and becomes the duration.
TEST(LookupCandidates, RecordingsAreRebuiltFromTheirIDs) {
  RecordingID id;
  id.keys = {"zoe vale"};
  id.titleKey = "sommarnatt";
  id.low = 235.0;
  id.high = 245.0;
  const auto h = hit("rg-1", {300, 240}, 2);
  EXPECT_FALSE(recording(id, {h}));  // only the first length counts
  id.windowed = true;
  const auto windowed = recording(id, {h});
  ASSERT_TRUE(windowed);
  EXPECT_EQ(windowed->recordingDuration, 240.0);
  // The id comes back exactly as given, so a stored id keeps naming the same recording.
  EXPECT_EQ(windowed->recordingID, id.string());

  // Hits without lengths need withUnknown; an id without an interval admits
  // only those.
  RecordingID untimed;
  untimed.titleKey = "sommarnatt";
  EXPECT_FALSE(recording(untimed, {hit("rg-1", {}, 1), hit("rg-2", {200}, 1)}));
  untimed.withUnknown = true;
  const auto found = recording(untimed, {hit("rg-1", {}, 1), hit("rg-2", {200}, 1)});
  ASSERT_TRUE(found);
  EXPECT_EQ(groupsOf(*found), Groups{"lookup:rg-1"});
  // Another version is not this recording.
  id.version = "live";
  // The interval still fits here; only the version differs, as the hit has a plain title.
  EXPECT_FALSE(recording(id, {h}));
}

TEST(LookupCandidates, ACandidateFoundIsRebuiltTheSame) {
  const std::vector<Hit> hits = {hit("rg-studio", {215}, 9), hit("rg-best", {216, 230}, 2),
                                 hit("rg-untimed", {}, 1)};
  // Both kinds of id make the round trip: from chained runs and from a length range.
  for (const auto& range : {std::optional<LengthRange>{}, std::optional(LengthRange{210, 232})}) {
    for (const Candidate& c : candidates(hits, {"zoe vale"}, "sommarnatt", range, std::nullopt)) {
      const auto id = RecordingID::parse(c.recordingID);
      ASSERT_TRUE(id);
      // The whole candidate is compared, so whatever the id string loses that shapes the result
      // shows up here.
      EXPECT_EQ(recording(*id, hits), c) << c.recordingID;
    }
  }
}

TEST(LookupCandidates, EveryVersionOnAnAlbumStaysBesideTheAlbumTake) {
  // One album holds the song and its demo, live and remix takes; the album
  // take has the most releases.
  const std::vector<Hit> hits = {
      hit("rg-1", {240}, 6, "Havet"), hit("rg-1", {240}, 1, "Havet (demo)"),
      hit("rg-1", {241}, 1, "Havet (Live)"), hit("rg-1", {240}, 2, "Havet (Remix)"),
      hit("rg-2", {240}, 1, "Havet (demo)")};
  // The lengths are 240 and 241, so only the version keeps these takes apart. Choosing the best
  // hit per album before splitting by version would leave rg-1 with just its 6-release take and
  // lose its other three.
  const auto made = candidates(hits, {"zoe vale"}, "havet", std::nullopt, std::nullopt);
  std::vector<std::string> titles;
  for (const Candidate& c : made) titles.push_back(*c.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Havet", "Havet (demo)", "Havet (Live)", "Havet (Remix)"}));
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(groupsOf(made[0]), Groups{"lookup:rg-1"});
  EXPECT_EQ(groupsOf(made[1]), (Groups{"lookup:rg-1", "lookup:rg-2"}));
  // Each is rebuilt from its id, the album take's more releases on the same
  // album notwithstanding.
  for (const Candidate& c : made) {
    const auto id = RecordingID::parse(c.recordingID);
    ASSERT_TRUE(id);
    EXPECT_EQ(recording(*id, hits), c) << c.recordingID;
  }
}

}  // namespace
}  // namespace orv
