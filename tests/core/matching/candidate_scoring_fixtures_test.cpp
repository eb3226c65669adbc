// Real answers of the web service, decoded into candidates and judged end to
// end. The expectations are worked by hand from the answers; the comments show
// the arithmetic.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "matching/candidate_selection.h"
#include "musicbrainz/musicbrainz_response.h"
#include "recognition/artist_filter.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

namespace MB = MusicBrainzResponse;
using OptText = std::optional<std::string>;

std::string answer(const std::string& name) {
  const auto bytes = test::readFile(test::sharedFixture(name));
  return std::string(bytes.begin(), bytes.end());
}

// Calexico, "Alone Again Or": nine hits of a recording search.
std::vector<Candidate> aloneAgainOr() {
  return MB::decode(answer("musicbrainz-ws2/recording-search.json"));
}

std::vector<std::string> idPrefixes(const std::vector<CandidateSelection::RankedCandidate>& r) {
  std::vector<std::string> out;
  for (const auto& c : r) out.push_back(c.candidate.recordingID.substr(0, 8));
  return out;
}

// A file of 204.5 s titled "Alone Again Or". Every hit is a text-search hit
// (source factor 0.85):
//   89d8f933 1.00, 195.173 s: gap 9.327, penalty 0.04654 -> 0.80346
//   cc5b461e 1.00, 209.061 s: gap 4.561, free           -> 0.85
//   9408b8ce 1.00, 204.480 s, one ISRC                   -> 0.85
//   6dbb03ca 0.92, 201.080 s (Calexico feat. N. Dunger)  -> 0.782
//   0acb9792 0.66, 249 s, "(Live at China Theatre ...)": 0.561 - 0.35 - 0.08 -> 0.131
//   cb407601 0.29, 217 s, "Christmas All Over Again": 0.2465 - 0.11 -> 0.1365
//   c55783d6, dda4f921, 51df45e1: 0.29, 0.27, 0.25 and more than a minute off -> 0
TEST(CandidateScoringFixtures, RecordingSearchRanking) {
  const auto ranked = CandidateSelection::rankedByAdjustedScore(aloneAgainOr(), 204.5,
                                                                std::string("Alone Again Or"));
  EXPECT_EQ(idPrefixes(ranked),
            (std::vector<std::string>{"9408b8ce", "cc5b461e", "89d8f933", "6dbb03ca", "cb407601",
                                      "0acb9792", "c55783d6", "dda4f921", "51df45e1"}));
  const double expected[] = {0.85, 0.85, 0.80346, 0.782, 0.1365, 0.131, 0, 0, 0};
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    EXPECT_NEAR(ranked[i].adjustedScore, expected[i], 1e-9) << i;
  }
}

// The winner 9408b8ce (0.85, first of the two at 0.85 by its ISRC). Every
// other "Alone Again Or", the live take and the take with a guest included, is
// the same song by the same first artist; the best other song is "Christmas All
// Over Again" at 0.1365: margin 0.7135.
//
// The winner's albums, from the answer: Feast of Wire (album, late: 2010
// against 2003/2004 groups, rank 2), Convict Pool (EP 2004-04-06, rank 3),
// Good Vibes (various-artists compilation 2003-07-28, rank 2), Alone Again Or
// (single 2003-06-30, rank 3), a promotion-only sampler (bootleg, rank 5),
// Hear Music Playlist (compilation, undated, rank 2), Humo's Top 2003
// (compilation 2003, rank 2). The default is the earliest rank-2 group, Good
// Vibes; the only own EP is later than it, so no EP takes over without a hint.
TEST(CandidateScoringFixtures, RecordingSearchVerdicts) {
  struct Case {
    OptText fileAlbum;
    const char* albumID;
    const char* albumTitle;
    const char* albumType;
  };
  const Case cases[] = {
      {std::nullopt, "3da97388-e83a-3fbb-a861-6586d8080622",
       "Good Vibes: The Jingly Jangly Sound of Summer", "Album"},
      // The hint names the late album, a group of the default's rank.
      {"Feast of Wire (Deluxe)", "a22417bc-7068-3caa-8572-52af24a486eb", "Feast of Wire", "Album"},
      // The hint names the single exactly; no own EP came before the default.
      {"alone again or", "a634932d-a347-34e5-acb2-b0d1d87f684f", "Alone Again Or", "Single"},
  };
  for (const Case& c : cases) {
    const auto verdict = CandidateSelection::bestCandidate(
        aloneAgainOr(), 204.5, std::string("Alone Again Or"), c.fileAlbum);
    ASSERT_TRUE(verdict.candidate);
    EXPECT_EQ(verdict.candidate->recordingID, "9408b8ce-9b95-4fb0-ac70-595d054a15c6");
    EXPECT_NEAR(verdict.adjustedScore, 0.85, 1e-9);
    EXPECT_NEAR(verdict.margin, 0.7135, 1e-9);
    EXPECT_TRUE(verdict.isConfident);
    EXPECT_EQ(verdict.candidate->releaseGroupID, c.albumID) << c.albumTitle;
    EXPECT_EQ(verdict.candidate->releaseGroupTitle, c.albumTitle);
    EXPECT_EQ(verdict.candidate->releaseGroupType, c.albumType);
    // Search hits carry no first-release date of the group.
    EXPECT_FALSE(verdict.candidate->releaseDate);
    EXPECT_EQ(verdict.candidate->isrcs, std::vector<std::string>{"USA4C0409001"});
    EXPECT_TRUE(verdict.candidate->releaseGroups.size() == 7u);
  }
}

// With the file's own length unknown and a live file title, the live take
// 0acb9792 (0.66 × 0.85 = 0.561) is the only hit that carries a version word:
// every studio take loses 0.08 (0.85 -> 0.77), so 9408b8ce still wins, and
// Christmas All Over Again (0.2465 - 0.08 = 0.1665) is the best other song.
TEST(CandidateScoringFixtures, RecordingSearchLiveFile) {
  const auto verdict = CandidateSelection::bestCandidate(
      aloneAgainOr(), 0, std::string("Alone Again Or (Live)"), std::nullopt);
  ASSERT_TRUE(verdict.candidate);
  EXPECT_EQ(verdict.candidate->recordingID.substr(0, 8), "9408b8ce");
  EXPECT_NEAR(verdict.adjustedScore, 0.77, 1e-9);
  EXPECT_NEAR(verdict.margin, 0.77 - 0.1665, 1e-9);
  EXPECT_TRUE(verdict.isConfident);
}

// The same recording asked for by its id: the look-up answer (score 0, asked
// without release groups) merges with the search hit. Merging keeps the first
// one's fields and takes the higher score, so the order of the two decides
// whether the winner has albums to be filed under.
TEST(CandidateScoringFixtures, LookUpMergesWithSearchHit) {
  const auto lookUp = MB::decodeRecording(answer("musicbrainz-ws2/recording-get.json"));
  ASSERT_TRUE(lookUp);

  std::vector<Candidate> searchFirst = aloneAgainOr();
  searchFirst.push_back(*lookUp);
  const auto a = CandidateSelection::bestCandidate(searchFirst, 204.5, std::nullopt, std::nullopt);
  EXPECT_EQ(a.candidate->releaseGroupTitle, "Good Vibes: The Jingly Jangly Sound of Summer");
  EXPECT_NEAR(a.margin, 0.7135, 1e-9);

  std::vector<Candidate> lookUpFirst = {*lookUp};
  for (const Candidate& c : aloneAgainOr()) lookUpFirst.push_back(c);
  const auto merged = CandidateSelection::dedupeByRecording(lookUpFirst);
  ASSERT_EQ(merged.size(), 9u);
  EXPECT_EQ(merged[0].score, 1.0);
  EXPECT_TRUE(merged[0].releaseGroups.empty());
  const auto b = CandidateSelection::bestCandidate(lookUpFirst, 204.5, std::nullopt, std::nullopt);
  ASSERT_TRUE(b.candidate);
  EXPECT_EQ(b.candidate->recordingID.substr(0, 8), "9408b8ce");
  EXPECT_FALSE(b.candidate->releaseGroupID);
  EXPECT_NEAR(b.adjustedScore, 0.85, 1e-9);
  EXPECT_TRUE(b.isConfident);
}

// Tim Green, "Lune": a search hit (score 100) on one release group that has no
// type at all (rank 4) and no first-release date of its own. The only group is
// chosen all the same, and the candidate gets no release date from it.
TEST(CandidateScoringFixtures, UntypedGroupIsStillChosen) {
  const auto hits = MB::decode(R"({"recordings":[)" +
                               answer("musicbrainz-picard/recording_video_null.json") + "]}");
  ASSERT_EQ(hits.size(), 1u);
  ASSERT_EQ(hits[0].releaseGroups.size(), 1u);
  EXPECT_EQ(CandidateSelection::releaseGroupRank(hits[0].releaseGroups[0]), 4);

  const auto verdict =
      CandidateSelection::bestCandidate(hits, 0, std::nullopt, std::string("Eastbound"));
  ASSERT_TRUE(verdict.candidate);
  EXPECT_NEAR(verdict.adjustedScore, 0.85, 1e-9);
  EXPECT_NEAR(verdict.margin, 0.85, 1e-9);
  EXPECT_TRUE(verdict.isConfident);
  EXPECT_EQ(verdict.candidate->releaseGroupID, "275f2ad4-a506-4ab1-8ae2-ff7f203cbf6b");
  EXPECT_EQ(verdict.candidate->releaseGroupTitle, "Eastbound Silhouette");
  EXPECT_FALSE(verdict.candidate->releaseGroupType);
  EXPECT_FALSE(verdict.candidate->releaseDate);  // 2022-10-28 is the release's date
}

// Look-ups of two songs by one artist, as the recognition stage scores them
// (score 1, two hundred sources). "1000 Nights" credits guests after Ed
// Sheeran; its artist key is his, but its base title makes it another song.
TEST(CandidateScoringFixtures, LookUpsOfDifferentSongs) {
  std::vector<Candidate> pool;
  for (const char* name :
       {"musicbrainz-picard/recording.json", "musicbrainz-picard/recording_multi_artists_1.json"}) {
    auto c = MB::decodeRecording(answer(name));
    ASSERT_TRUE(c) << name;
    c->score = 1.0;
    c->sources = 200;
    pool.push_back(*c);
  }
  // A file of 280 s: Thinking Out Loud (281 s) fits; 1000 Nights (212.306 s)
  // is 67.7 s off: 1 - 0.35 = 0.65. Margin 0.35.
  const auto verdict =
      CandidateSelection::bestCandidate(pool, 280, std::string("Thinking Out Loud"), std::nullopt);
  ASSERT_TRUE(verdict.candidate);
  EXPECT_EQ(verdict.candidate->title, "Thinking Out Loud");
  EXPECT_NEAR(verdict.adjustedScore, 1.0, 1e-9);
  EXPECT_NEAR(verdict.margin, 0.35, 1e-9);
  EXPECT_TRUE(verdict.isConfident);
  EXPECT_FALSE(verdict.candidate->releaseGroupID);  // looked up without albums

  EXPECT_EQ(CandidateSelection::filteringByArtist(pool, std::string("Ed Sheeran")).size(), 2u);
  EXPECT_TRUE(CandidateSelection::filteringByArtist(pool, std::string("Meek Mill")).empty());
  EXPECT_EQ(CandidateSelection::filteringByArtist(aloneAgainOr(), std::string("calexico")).size(),
            9u);
  EXPECT_TRUE(
      CandidateSelection::filteringByArtist(aloneAgainOr(), std::string("Nicolai Dunger")).empty());
}

}  // namespace
}  // namespace orv
