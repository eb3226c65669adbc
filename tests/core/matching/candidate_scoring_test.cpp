// Candidate scoring: merging, adjusted scores, ranking, the verdict and the
// artist filter, from hand-made candidates.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "matching/candidate_selection.h"
#include "recognition/artist_filter.h"

namespace orv {
namespace {

using OptText = std::optional<std::string>;

// Builds candidates by hand and pins what CandidateSelection makes of them: duplicates fold into
// one, an adjusted score sets the order, and a verdict names a winner with its margin and
// confidence, filed under one of its release groups. A candidate from song() has no source count,
// so its score is scaled by 0.85, and the ranking and verdict numbers mostly follow from that.
// Larger sets of cases sit in tables and run in a loop, with the case named in the failure text.
// No test depends on another having run.
Candidate song(const char* id, const char* title, const char* artist, double score) {
  Candidate c;
  c.recordingID = id;
  c.title = title;
  c.artistCredit = artist;
  c.artists = {artist};
  c.score = score;
  return c;
}

// Reduces a ranking to its identifiers in order, so one comparison checks the whole order and a
// failure prints readable names.
std::vector<std::string> rankedIDs(const std::vector<CandidateSelection::RankedCandidate>& ranked) {
  std::vector<std::string> ids;
  for (const auto& r : ranked) ids.push_back(r.candidate.recordingID);
  return ids;
}

// The expected values follow one formula: score times a source factor, minus a length penalty,
// minus 0.08 when the version words differ, floored at 0. The last case shows that the penalties
// are subtracted: 0.2 × 0.85 = 0.17, less 0.35 for the length and 0.08 for the (Demo), would be
// -0.26 and gives 0.
TEST(CandidateScoring, AdjustedScores) {
  // Only the adjusted score of a single candidate, for one file.
  struct Case {
    const char* what;
    double score;
    // Absent and zero differ: absent gives a factor of 0.85 (0.6 becomes 0.51), zero gives 0.425
    // (0.8 becomes 0.34). A positive count n gives ln(n + 1) / ln(201), held between 0.7 and 1.
    // One source would be about 0.13 and is raised to 0.7; a thousand would pass 1 and is cut to
    // 1.
    std::optional<std::int64_t> sources;
    std::optional<double> recordingLength;
    // In seconds; 0 means not measured and turns the length penalty off. Otherwise the gap beyond
    // 7 s costs 0.02 per second in either direction, up to 0.35: 10 s costs 3 × 0.02 = 0.06, 20 s
    // costs 0.26, and 24.5 s reaches the cap with 17.5 × 0.02, so a whole minute costs no more.
    double fileLength;
    OptText candidateTitle;
    // Version words are looked for inside brackets and as substrings, so "Olive" counts as live.
    // An absent file title turns the comparison off, but an absent candidate title counts as one
    // without version words.
    OptText fileTitle;
    double adjusted;
  };
  const Case cases[] = {
      {"text search", 0.6, std::nullopt, std::nullopt, 200, "Blue Morning", std::nullopt, 0.51},
      {"no source", 0.8, 0, std::nullopt, 200, "Blue Morning", std::nullopt, 0.34},
      {"one source, clamped up", 1.0, 1, std::nullopt, 200, "Blue Morning", std::nullopt, 0.7},
      {"fifty sources", 1.0, 50, std::nullopt, 200, "Blue Morning", std::nullopt,
       std::log(51.0) / std::log(201.0)},
      {"two hundred sources", 1.0, 200, std::nullopt, 200, "Blue Morning", std::nullopt, 1.0},
      {"a thousand sources, clamped down", 1.0, 1000, std::nullopt, 200, "Blue Morning",
       std::nullopt, 1.0},
      {"7 s gap is free", 1.0, 200, 207, 200, "Blue Morning", std::nullopt, 1.0},
      {"10 s longer", 1.0, 200, 210, 200, "Blue Morning", std::nullopt, 0.94},
      {"20 s shorter", 1.0, 200, 180, 200, "Blue Morning", std::nullopt, 0.74},
      {"24.5 s longer", 1.0, 200, 224.5, 200, "Blue Morning", std::nullopt, 0.65},
      {"a minute longer", 1.0, 200, 260, 200, "Blue Morning", std::nullopt, 0.65},
      {"file not measured", 1.0, 200, 260, 0, "Blue Morning", std::nullopt, 1.0},
      {"no recording length", 1.0, 200, std::nullopt, 200, "Blue Morning", std::nullopt, 1.0},
      {"file is live, candidate not", 1.0, 200, std::nullopt, 200, "Blue Morning",
       "Blue Morning (Live)", 0.92},
      {"both live", 1.0, 200, std::nullopt, 200, "Blue Morning (Live at Home)",
       "Blue Morning (Live)", 1.0},
      {"olive holds live", 1.0, 200, std::nullopt, 200, "Blue Morning (Olive Tree Session)",
       "Blue Morning", 0.92},
      {"version word outside the brackets", 1.0, 200, std::nullopt, 200, "Blue Morning - Live",
       "Blue Morning", 1.0},
      {"candidate without title", 1.0, 200, std::nullopt, 200, std::nullopt,
       "Blue Morning [Radio Edit]", 0.92},
      {"no file title, no version test", 1.0, 200, std::nullopt, 200, "Blue Morning (Remix)",
       std::nullopt, 1.0},
      {"never below 0", 0.2, std::nullopt, 300, 200, "Blue Morning (Demo)", "Blue Morning", 0},
  };
  for (const Case& c : cases) {
    Candidate candidate = song("r", "", "Kit", c.score);
    // Set after song() because the title may be absent, which its const char* argument can't
    // express: a std::string made from a null pointer is undefined behaviour.
    candidate.title = c.candidateTitle;
    candidate.sources = c.sources;
    candidate.recordingDuration = c.recordingLength;
    const auto ranked =
        CandidateSelection::rankedByAdjustedScore({candidate}, c.fileLength, c.fileTitle);
    // Ends the test before the index below can read past an empty ranking.
    ASSERT_EQ(ranked.size(), 1u) << c.what;
    EXPECT_NEAR(ranked[0].adjustedScore, c.adjusted, 1e-9) << c.what;
  }

  // NaN is neither less nor greater than any number, so it can't take a place in a ranking; the
  // adjusted score has to come out as a plain 0.
  Candidate nan = song("r", "Blue Morning", "Kit", std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(CandidateSelection::rankedByAdjustedScore({nan}, 0, std::nullopt)[0].adjustedScore, 0);
}

// The two rec-1 candidates have rec-2 between them, so repeats needn't be adjacent, and the merged
// one stands where the first stood. The fields follow different rules: the title comes from the
// first, the score is the higher one, ISRCs are united without repeats in order of appearance, and
// a missing count or note is filled from the later one.
TEST(CandidateScoring, DuplicatesMerge) {
  Candidate first = song("rec-1", "Blue Morning", "Kit", 0.4);
  first.isrcs = {"AA", "BB"};
  first.releasedLengths = {200};
  first.releaseGroups.resize(1);
  first.releaseGroups[0].id = "g1";
  Candidate other = song("rec-2", "Other", "Kit", 0.5);
  other.releasedLengths = {100};
  Candidate later = song("rec-1", "Blue Morning (Remastered)", "Kit", 0.7);
  later.isrcs = {"BB", "CC"};
  later.sources = 3;
  later.note = "album version";
  later.releaseGroups.resize(1);
  later.releaseGroups[0].id = "g2";

  const auto merged = CandidateSelection::dedupeByRecording({first, other, later});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].recordingID, "rec-1");
  EXPECT_EQ(merged[0].score, 0.7);
  EXPECT_EQ(merged[0].title, "Blue Morning");
  // Release groups aren't united as the ISRCs are: g2 from the later duplicate is dropped.
  EXPECT_EQ(merged[0].releaseGroups, first.releaseGroups);
  EXPECT_EQ(merged[0].isrcs, (std::vector<std::string>{"AA", "BB", "CC"}));
  EXPECT_EQ(merged[0].sources, 3);
  EXPECT_EQ(merged[0].note, "album version");
  // The first brought {200} and the later one nothing, yet the merged candidate has no lengths
  // left.
  EXPECT_TRUE(merged[0].releasedLengths.empty());
  EXPECT_EQ(merged[1], other);  // not merged: kept whole

  // The larger count wins; a present count beats an absent one.
  Candidate counted = first;
  counted.sources = 5;
  counted.note = "first";
  EXPECT_EQ(CandidateSelection::dedupeByRecording({counted, later})[0].sources, 5);
  EXPECT_EQ(CandidateSelection::dedupeByRecording({counted, later})[0].note, "first");

  // Without identifiers: the same title and credit keys.
  Candidate a = song("", "Blue Morning", "A & B", 0.3);
  Candidate b = song("", "blue morning!", "a b", 0.6);
  Candidate c = song("", "Blue Morning", "A & C", 0.9);
  Candidate withID = song("x", "Blue Morning", "A & B", 0.1);
  // a and b both reduce to "blue morning" and "a b", so they merge under a's title with b's higher
  // score. c has another credit key. withID reads the same as a, but its identifier keeps it out
  // of the text match.
  const auto byText = CandidateSelection::dedupeByRecording({a, b, c, withID});
  ASSERT_EQ(byText.size(), 3u);
  EXPECT_EQ(byText[0].title, "Blue Morning");
  EXPECT_EQ(byText[0].score, 0.6);
  EXPECT_EQ(byText[1].artistCredit, "A & C");
  EXPECT_EQ(byText[2].recordingID, "x");
}

// Four of the five adjust to 0.8 × 0.85 = 0.68, so the tie-breaks decide. plain comes first in the
// input and ends last, having neither ISRC nor credit. isrc also lacks a credit and still passes
// credited, so an ISRC weighs more. credited and twin differ in nothing but their identifiers and
// stay in input order.
TEST(CandidateScoring, RankingTieBreaks) {
  Candidate plain = song("plain", "Blue Morning", "Kit", 0.8);
  plain.artistCredit.reset();
  Candidate credited = song("credited", "Blue Morning", "Kit", 0.8);
  Candidate withISRC = song("isrc", "Blue Morning", "Kit", 0.8);
  withISRC.isrcs = {"AA"};
  withISRC.artistCredit.reset();
  Candidate better = song("better", "Blue Morning", "Kit", 0.9);
  Candidate twin = song("twin", "Blue Morning", "Kit", 0.8);
  EXPECT_EQ(rankedIDs(CandidateSelection::rankedByAdjustedScore(
                {plain, credited, withISRC, better, twin}, 0, std::nullopt)),
            (std::vector<std::string>{"better", "isrc", "credited", "twin", "plain"}));

  // More sources first on equal scores (absent counts as none).
  Candidate five = song("five", "Blue Morning", "Kit", 0.5);
  five.sources = 5;
  Candidate zero = song("zero", "Blue Morning", "Kit", 1.0);
  zero.sources = 0;
  Candidate none = song("none", "Blue Morning", "Kit", 0.0);
  none.recordingDuration = 400;  // penalised to 0 as well
  // five: 0.7 × 0.5 = 0.35; zero: 0.425; both above none.
  EXPECT_EQ(
      rankedIDs(CandidateSelection::rankedByAdjustedScore({none, five, zero}, 200, std::nullopt)),
      (std::vector<std::string>{"zero", "five", "none"}));
  // Now both candidates sit at 0 and the source count decides, although none is given first.
  // Above, zero beat five with fewer sources, because the score is compared before the count.
  Candidate fiveAtZero = five;
  fiveAtZero.score = 0;
  EXPECT_EQ(
      rankedIDs(CandidateSelection::rankedByAdjustedScore({none, fiveAtZero}, 200, std::nullopt)),
      (std::vector<std::string>{"five", "none"}));
}

TEST(CandidateScoring, Verdicts) {
  struct Case {
    const char* what;
    std::vector<Candidate> candidates;
    std::string winner;
    double adjusted;
    // Distance to the best candidate that is a different song, not to the runner-up: take at 0.765
    // skips live at 0.7565 and is measured against other at 0.425, which gives 0.34. With no
    // different song present, it equals the winner's own score.
    double margin;
    bool confident;
  };
  const Candidate take = song("take", "Blue Morning", "Kit", 0.9);
  const Candidate live = song("live", "Blue Morning - Live", "Kit", 0.89);
  // Differs from live in the artist alone, which makes it a competitor instead of a take: the
  // margin falls to 0.765 - 0.7565 = 0.0085.
  const Candidate liveOther = song("live", "Blue Morning - Live", "Kit Lane", 0.89);
  Candidate creditOnly = song("credit", "Blue Morning (Acoustic)", "kit!", 0.89);
  creditOnly.artists.clear();  // the credit stands in for the artist list
  const Candidate other = song("other", "Red Evening", "Kit", 0.5);
  const Candidate competitorFirst = song("c", "Red Evening", "Kit", 0.8);
  const Case cases[] = {
      {"one at 0.6", {song("a", "Blue Morning", "Kit", 0.6)}, "a", 0.51, 0.51, true},
      {"one at 0.58", {song("a", "Blue Morning", "Kit", 0.58)}, "a", 0.493, 0.493, false},
      {"two takes of the song", {take, live}, "take", 0.765, 0.765, true},
      {"same title, another artist", {take, liveOther}, "take", 0.765, 0.0085, false},
      {"a take credited by text", {take, creditOnly}, "take", 0.765, 0.765, true},
      {"the margin skips takes for the best other song",
       {take, live, other},
       "take",
       0.765,
       0.34,
       true},
      {"close other song", {take, competitorFirst}, "take", 0.765, 0.085, false},
      {"another take ranks first",
       {song("a", "Blue Morning", "Kit", 0.55), live},
       "live",
       0.7565,
       0.7565,
       true},
  };
  for (const Case& c : cases) {
    const auto verdict =
        CandidateSelection::bestCandidate(c.candidates, 0, std::nullopt, std::nullopt);
    // The checks below dereference the candidate, so an empty verdict must end the test here.
    ASSERT_TRUE(verdict.candidate) << c.what;
    EXPECT_EQ(verdict.candidate->recordingID, c.winner) << c.what;
    EXPECT_NEAR(verdict.adjustedScore, c.adjusted, 1e-9) << c.what;
    EXPECT_NEAR(verdict.margin, c.margin, 1e-9) << c.what;
    EXPECT_EQ(verdict.isConfident, c.confident) << c.what;
  }

  // Without candidates the verdict is the default one, even when a file title and an album hint
  // are given.
  EXPECT_EQ(CandidateSelection::bestCandidate({}, 200, std::string("Blue Morning"),
                                              std::string("Blue Morning")),
            CandidateSelection::Verdict{});
}

TEST(CandidateScoring, VerdictFilesTheWinnerUnderItsAlbum) {
  Candidate c = song("r", "Blue Morning", "Kit", 1.0);
  c.releasedLengths = {201, 202};
  // Keeps the two dates as separate arguments, so the test can tell which of them reaches the
  // candidate.
  const auto group = [](const char* id, const char* title, const char* kind, const char* date,
                        const char* firstDate) {
    ReleaseGroupRef g;
    g.id = id;
    g.title = title;
    g.type = kind;
    g.primaryType = kind;
    g.date = date;
    g.firstReleaseDate = firstDate;
    return g;
  };
  const ReleaseGroupRef single = group("s", "Blue Morning", "Single", "1998", "1998");
  ReleaseGroupRef hits = group("v", "Summer Hits", "Album", "1999", "1999-06");
  hits.isVariousArtists = true;
  c.releaseGroups = {hits, single};

  const auto withHint =
      CandidateSelection::bestCandidate({c}, 0, std::nullopt, std::string("Blue Morning"));
  ASSERT_TRUE(withHint.candidate);
  // Compares whole candidates, so any field that differs from what resolving() makes of c and the
  // single fails. The hint matches the single's title, which outweighs the album.
  EXPECT_EQ(*withHint.candidate, CandidateSelection::resolving(c, single));
  const auto withoutHint = CandidateSelection::bestCandidate({c}, 0, std::nullopt, std::nullopt);
  EXPECT_EQ(withoutHint.candidate->releaseGroupID, "v");
  // This is the group's first release date; its other date reads 1999.
  EXPECT_EQ(withoutHint.candidate->releaseDate, "1999-06");

  // Without albums the winner stays as it is, released lengths included.
  Candidate bare = c;
  bare.releaseGroups.clear();
  EXPECT_EQ(CandidateSelection::bestCandidate({bare}, 0, std::nullopt, std::nullopt).candidate,
            bare);
}

TEST(CandidateScoring, FilteringByArtist) {
  Candidate none = song("none", "Blue Morning", "", 1);
  none.artists.clear();
  none.artistCredit.reset();
  Candidate creditOnly = song("credit", "Blue Morning", "Rowan Tell and Friends", 1);
  creditOnly.artists.clear();
  // lower and upper differ in case alone, and kitty begins with the same letters, which tells a
  // match on the whole name from a match on a prefix.
  const std::vector<Candidate> all = {song("lower", "Blue Morning", "kit", 1),
                                      song("upper", "Blue Morning", "Kit", 1),
                                      song("kitty", "Blue Morning", "Kitty", 1),
                                      song("rowan", "Blue Morning", "Rowan Tell", 1),
                                      creditOnly,
                                      none};
  const auto ids = [](const std::vector<Candidate>& cs) {
    std::vector<std::string> out;
    for (const auto& c : cs) out.push_back(c.recordingID);
    return out;
  };
  struct Case {
    // Compared by key, so case and punctuation don't matter. "Rowan Tell" also keeps the longer
    // text credit that begins with it, and a featured Kit doesn't bring in Kit's own songs. A
    // candidate without any artist drops out once there is a usable name; "?!" has no key and
    // filters nothing, like an absent artist.
    OptText artist;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"Kit", {"lower", "upper"}},
      {"KITTY!", {"kitty"}},
      {"Rowan Tell", {"rowan", "credit"}},
      {"Rowan Tell and Friends feat. Kit", {"rowan", "credit"}},
      {std::nullopt, {"lower", "upper", "kitty", "rowan", "credit", "none"}},
      {"?!", {"lower", "upper", "kitty", "rowan", "credit", "none"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(CandidateSelection::filteringByArtist(all, c.artist)), c.kept)
        << c.artist.value_or("(absent)");
  }
}

}  // namespace
}  // namespace orv
