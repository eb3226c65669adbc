// The options a review row offers, in the plain and the studio mode.

#include "matching/ranked_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/musicbrainz_response.h"
#include "testlib/candidate_records.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using CandidateSelection::ScoredCandidate;

using test::group;

Candidate cand(std::string id, double score, bool isrc = false, bool credit = true,
               std::vector<ReleaseGroupRef> groups = {}) {
  Candidate c;
  c.recordingID = id;
  c.title = "Song " + id;
  c.score = score;
  if (isrc) c.isrcs = {"ISRC" + id};
  if (credit) c.artistCredit = "Ann";
  c.releaseGroups = std::move(groups);
  c.releasedLengths = {200, 201};
  return c;
}

std::vector<std::string> ids(const std::vector<ScoredCandidate>& options) {
  std::vector<std::string> out;
  for (const ScoredCandidate& o : options) out.push_back(o.candidate.recordingID);
  return out;
}

using Ids = std::vector<std::string>;

TEST(RankedOptions, LimitsAndEmptyInput) {
  const std::vector<Candidate> some = {cand("a", 0.9)};
  for (bool studio : {false, true}) {
    EXPECT_TRUE(MusicBrainzSelection::rankedOptions(some, 0, std::nullopt, studio).empty());
    EXPECT_TRUE(MusicBrainzSelection::rankedOptions(some, -3, std::nullopt, studio).empty());
    EXPECT_TRUE(MusicBrainzSelection::rankedOptions({}, 5, std::nullopt, studio).empty());
  }
  EXPECT_TRUE(DiscogsSelection::rankedOptions(some, 0, std::nullopt).empty());
}

TEST(RankedOptions, PlainMode) {
  const std::vector<Candidate> candidates = {
      cand("a", 0.8, false), cand("b", 0.8, true), cand("c", 0.8, false, false),
      cand("d", 0.8, false), cand("e", 0.95),      cand("a", 0.5)};
  const auto options = MusicBrainzSelection::rankedOptions(candidates, 10, std::nullopt, false);
  EXPECT_EQ(ids(options), (Ids{"e", "b", "a", "d", "c", "a"}));  // repeats stay
  EXPECT_EQ(ids(MusicBrainzSelection::rankedOptions(candidates, 2, std::nullopt, false)),
            (Ids{"e", "b"}));
  // Options carry the raw score and no kept album; unresolved ones stay whole.
  EXPECT_EQ(options[0].adjustedScore, 0.95);
  EXPECT_EQ(options[0].keptAlbum, std::nullopt);
  EXPECT_EQ(options[0].candidate, candidates[4]);
}

TEST(RankedOptions, ResolvedToTheChosenAlbum) {
  Candidate c = cand("a", 0.7, false, true,
                     {group("s", "Single", "Single"), group("g", "Blue Days"),
                      group("c", "Hits", "Album", {"Compilation"})});
  c.releaseGroups[1].firstReleaseDate = "2001-02-03";
  const auto options = MusicBrainzSelection::rankedOptions({c}, 5, std::nullopt, false);
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].candidate.releaseGroupID, "g");
  EXPECT_EQ(options[0].candidate.releaseGroupTitle, "Blue Days");
  EXPECT_EQ(options[0].candidate.releaseDate, "2001-02-03");
  EXPECT_TRUE(options[0].candidate.releasedLengths.empty());
  EXPECT_EQ(options[0].adjustedScore, 0.7);
}

TEST(RankedOptions, StudioMode) {
  ReleaseGroupRef boot = group("x", "Live Bootleg");
  boot.isBootleg = true;
  const std::vector<Candidate> candidates = {
      cand("high", 1.00, false, true, {group("c", "Hits", "Album", {"Compilation"})}),
      cand("low", 0.30, false, true, {group("s", "Blue Days")}),
      cand("isrc95", 0.95, true, true, {group("e", "EP", "EP")}),
      cand("boot", 0.99, true, true, {boot}),
      cand("high", 0.40, false, true, {group("c", "Hits", "Album", {"Compilation"})}),
      cand("p94", 0.94, true, true, {group("e2", "EP 2", "EP")}),
      cand("p90", 0.90, true, true, {group("e3", "EP 3", "EP")}),
  };
  const auto options = MusicBrainzSelection::rankedOptions(candidates, 10, std::nullopt, true);
  // The studio album first; 0.95 and 1.00 share a bucket, so the ISRC
  // decides; 0.94 and 0.90 share the next. The repeat of "high" is merged.
  EXPECT_EQ(ids(options), (Ids{"low", "isrc95", "high", "p94", "p90"}));
  EXPECT_EQ(ids(MusicBrainzSelection::rankedOptions(candidates, 2, std::nullopt, true)),
            (Ids{"low", "isrc95"}));

  // Bootleg-only options survive only when all are.
  EXPECT_EQ(ids(MusicBrainzSelection::rankedOptions({cand("boot", 0.9, false, true, {boot})}, 3,
                                                    std::nullopt, true)),
            Ids{"boot"});
}

// With the file's measured length, a far-off length never outranks a close
// one of the same score step, and a studio album does not lift a copy far
// off the file.
TEST(RankedOptions, StudioModeWeighsTheFilesLength) {
  const auto timed = [](std::string id, double score, std::optional<double> length,
                        ReleaseGroupRef g) {
    Candidate c = cand(std::move(id), score, false, true, {std::move(g)});
    c.recordingDuration = length;
    return c;
  };
  const ReleaseGroupRef hits = group("c", "Hits", "Album", {"Compilation"});
  const ReleaseGroupRef live = group("l", "Live at X", "Album", {"Live"});
  const std::vector<Candidate> candidates = {
      timed("studioFar", 1.0, 320, group("s1", "Blue Days")),
      timed("hitsFar", 1.0, 380, hits),
      timed("hitsNear", 1.0, 203, hits),
      timed("studioNear", 1.0, 198, group("s2", "Grey Days")),
      timed("liveNear", 0.97, 201, live),
      timed("unknown", 1.0, std::nullopt, group("s3", "Red Days")),
      timed("lowNear", 0.5, 200, hits),
  };
  EXPECT_EQ(
      ids(MusicBrainzSelection::rankedOptions(candidates, 10, std::nullopt, true, 200)),
      (Ids{"studioNear", "unknown", "liveNear", "hitsNear", "studioFar", "hitsFar", "lowNear"}));
  // Without a measured length the order is the one of score steps alone.
  EXPECT_EQ(
      ids(MusicBrainzSelection::rankedOptions(candidates, 10, std::nullopt, true)),
      (Ids{"studioFar", "studioNear", "unknown", "hitsFar", "hitsNear", "liveNear", "lowNear"}));
}

TEST(RankedOptions, ScoreBuckets) {
  EXPECT_EQ(MusicBrainzSelection::scoreBucket(1.0), 20);
  EXPECT_EQ(MusicBrainzSelection::scoreBucket(0.95), 20);
  EXPECT_EQ(MusicBrainzSelection::scoreBucket(0.94), 18);
  EXPECT_EQ(MusicBrainzSelection::scoreBucket(0.90), 18);
  EXPECT_EQ(MusicBrainzSelection::scoreBucket(0.89), 17);
  EXPECT_EQ(MusicBrainzSelection::scoreBucket(0.045), 1);  // 4.5 rounds to 5
  EXPECT_EQ(MusicBrainzSelection::scoreBucket(0.0), 0);
}

TEST(RankedOptions, DiscogsOrderIgnoresISRCs) {
  const std::vector<Candidate> candidates = {
      cand("a", 0.8, true, false), cand("b", 0.8, false, true), cand("c", 0.9, false, false)};
  EXPECT_EQ(ids(DiscogsSelection::rankedOptions(candidates, 5, std::nullopt)),
            (Ids{"c", "b", "a"}));
}

TEST(RankedOptions, RealSearchAnswer) {
  const auto bytes = test::readFile(test::fixture("musicbrainz/recording-search.json"));
  const std::vector<Candidate> hits =
      MusicBrainzResponse::decode(std::string(bytes.begin(), bytes.end()));
  const auto options = MusicBrainzSelection::rankedOptions(hits, 8, std::nullopt, true);
  ASSERT_FALSE(options.empty());
  EXPECT_LE(options.size(), 8u);
  // The two hits on plain studio albums lead despite their low scores (the
  // decoder marks "Feast of Wire" a late album in this answer, so it counts
  // as none); then the best-scored hit with an ISRC.
  EXPECT_EQ(options[0].candidate.recordingID, "cb407601-d358-41cb-b4fc-9d7cd1bd1b41");
  EXPECT_EQ(options[0].candidate.releaseGroupTitle, "Seasonal Shift");
  EXPECT_EQ(options[1].candidate.releaseGroupTitle, "Aerocalexico");
  EXPECT_EQ(options[2].candidate.recordingID, "9408b8ce-9b95-4fb0-ac70-595d054a15c6");
  EXPECT_EQ(options[2].adjustedScore, 1.0);
  EXPECT_EQ(options.size(), 8u);
}

}  // namespace
}  // namespace orv
