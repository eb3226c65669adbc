// The order of review options and the tests that ask for more searching.

#include "recognition/option_ordering.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testlib/candidate_records.h"

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;
using CandidateSelection::ScoredCandidate;
using test::group;
using test::hint;
using test::song;
using Ids = std::vector<std::string>;

// An option resolved to the first of its release groups.
ScoredCandidate option(Candidate c) {
  // A candidate without release groups is left unresolved, which also keeps the index below in
  // range.
  if (!c.releaseGroups.empty()) {
    c.releaseGroupID = c.releaseGroups[0].id;
    c.releaseGroupTitle = c.releaseGroups[0].title;
  }
  // The score is the same for every option, so no order expected in these tests can come from it.
  return {c, 0.5, std::nullopt};
}

Ids ids(const R::Options& options) {
  Ids out;
  for (const ScoredCandidate& o : options) out.push_back(o.candidate.recordingID);
  return out;
}

TEST(OptionOrdering, AliasQuestions) {
  Candidate c = song("r", "Song", "Carl with Ann Lee");
  c.artists = {"Carl", "Ann Lee"};
  // "Ann Lee" is already recognised within the heard "Ann Lee Band", so only the other credited
  // artist is worth asking about.
  EXPECT_EQ(R::aliasQuestions(c, hint("Song", "Ann Lee Band")), Ids{"Carl"});
  c.artistCredit = "Ann, Bo, Cy, Di, Ed";
  c.artists = {"Ann", "Bo", "Cy", "Di", "Ed"};
  // None of the five artists matches, and the questions stop after the first three in credit
  // order.
  EXPECT_EQ(R::aliasQuestions(c, hint("Song", "Zed")), (Ids{"Ann", "Bo", "Cy"}));
  Candidate both = song("r", "Song", "Ann & Bob");
  both.artists = {"Ann", "Bob"};
  EXPECT_TRUE(R::aliasQuestions(both, hint("Song", "Ann")).empty());  // the song test passes
  // The candidate still has its five unmatched artists, but a different song title, or below a
  // hint without an artist, leaves nothing to ask.
  EXPECT_TRUE(R::aliasQuestions(c, hint("Red Evening", "Zed")).empty());
  EXPECT_TRUE(R::aliasQuestions(c, hint("Song")).empty());
}

// The live take moves ahead only if the hint is live, the take was heard, its live album is no
// bootleg and the file's album does not speak for the other option. Each expectation that keeps
// the old order breaks one of these conditions.
TEST(OptionOrdering, HeardLiveTakeFirst) {
  const ShazamHint liveHint = hint("Song (Live)", "Ann");
  const ScoredCandidate studio = option(song("s", "Song", "Ann", 200.0, {group("a", "Album A")}));
  const ScoredCandidate take =
      option(song("l", "Song (Live)", "Ann", 200.0, {group("x", "Live at X", "Album", {"Live"})}));
  ReleaseGroupRef bootlegLive = group("b", "Live Boot", "Album", {"Live"});
  bootlegLive.isBootleg = true;
  const ScoredCandidate bootTake = option(song("b", "Song (Live)", "Ann", 200.0, {bootlegLive}));
  // Both takes count as heard, so the bootleg case below can fail only because of its album.
  const std::vector<Candidate> heard = {take.candidate, bootTake.candidate};

  EXPECT_EQ(ids(R::heardLiveTakeFirst({studio, take}, heard, liveHint, "Album A")),
            (Ids{"s", "l"}));  // the file's album is the other option's
  // The file's album is now the take's own, so the tag no longer holds it back.
  EXPECT_EQ(ids(R::heardLiveTakeFirst({studio, take}, heard, liveHint, "Live at X")),
            (Ids{"l", "s"}));
  EXPECT_EQ(ids(R::heardLiveTakeFirst({studio, take}, heard, liveHint, std::nullopt)),
            (Ids{"l", "s"}));
  EXPECT_EQ(ids(R::heardLiveTakeFirst({studio, take}, {}, liveHint, std::nullopt)),
            (Ids{"s", "l"}));  // not heard
  EXPECT_EQ(ids(R::heardLiveTakeFirst({studio, bootTake}, heard, liveHint, std::nullopt)),
            (Ids{"s", "b"}));  // its live album is a bootleg
  EXPECT_EQ(ids(R::heardLiveTakeFirst({studio, take}, heard, hint("Song", "Ann"), std::nullopt)),
            (Ids{"s", "l"}));  // a studio hint
}

TEST(OptionOrdering, NeedsWiderOfficialCopy) {
  const ShazamHint heard = hint("Song", "Ann");
  // With no options at all and a blank file artist, nothing contradicts the hint and the wider
  // search is wanted.
  EXPECT_TRUE(R::needsWiderOfficialCopy({}, heard, std::nullopt, " "));
  // A blank heard title gives no song to look for.
  EXPECT_FALSE(R::needsWiderOfficialCopy({}, hint(" ", "Ann"), std::nullopt, std::nullopt));
  EXPECT_FALSE(R::needsWiderOfficialCopy({}, heard, "Other", "Ann"));  // the file is another song
  EXPECT_FALSE(R::needsWiderOfficialCopy({}, heard, "Song (Live)", "Ann"));  // another version
  EXPECT_TRUE(R::needsWiderOfficialCopy({}, heard, "Song", "Ann"));
  const ScoredCandidate official = option(song("o", "Song", "Ann", 200.0, {group("a", "A")}));
  ReleaseGroupRef boot = group("b", "B");
  boot.isBootleg = true;
  const ScoredCandidate bootleg = option(song("b", "Song", "Ann", 200.0, {boot}));
  const ScoredCandidate live = option(song("l", "Song (Live)", "Ann", 200.0, {group("a", "A")}));
  // One official copy anywhere in the list is enough, even behind a bootleg.
  EXPECT_FALSE(R::needsWiderOfficialCopy({bootleg, official}, heard, "Song", "Ann"));
  // Neither option will do: the first is only on a bootleg, and the second is official but a live
  // version.
  EXPECT_TRUE(R::needsWiderOfficialCopy({bootleg, live}, heard, "Song", "Ann"));
}

TEST(OptionOrdering, HeardFileSongFirst) {
  const ScoredCandidate other = option(song("o", "Other", "Bob", 200.0, {group("x", "X")}));
  const ScoredCandidate onAlbum =
      option(song("f", "Song", "Ann", 200.0, {group("a", "Blue Days")}));
  const std::vector<Candidate> heard = {onAlbum.candidate};
  // The album is matched without regard to case, so "blue days" finds "Blue Days".
  EXPECT_EQ(ids(R::heardFileSongFirst({other, onAlbum}, heard, "Song", "Ann", "blue days")),
            (Ids{"f", "o"}));
  // A blank album tag gives no reason to move anything, and neither does an option that was not
  // heard, as the next case shows.
  EXPECT_EQ(ids(R::heardFileSongFirst({other, onAlbum}, heard, "Song", "Ann", " ")),
            (Ids{"o", "f"}));
  EXPECT_EQ(ids(R::heardFileSongFirst({other, onAlbum}, {}, "Song", "Ann", "Blue Days")),
            (Ids{"o", "f"}));
  const ScoredCandidate ownFirst = option(song("g", "Song", "Ann", 200.0, {group("y", "Y")}));
  // The first option is already the file's song, so it keeps its place although only the second is
  // on the file's album.
  EXPECT_EQ(ids(R::heardFileSongFirst({ownFirst, onAlbum}, heard, "Song", "Ann", "Blue Days")),
            (Ids{"g", "f"}));
}

TEST(OptionOrdering, LengthLeadAndFileAlbumCopy) {
  const auto first = [](double length) {
    return option(song("first", "Song", "Ann", length, {group("x", "X")}));
  };
  // A lead 7.0 s away from the file's 200 s still counts as the same length; 7.5 s does not.
  EXPECT_FALSE(R::leadsAnotherLength({first(207.0)}, 200));
  EXPECT_TRUE(R::leadsAnotherLength({first(207.5)}, 200));
  EXPECT_FALSE(R::leadsAnotherLength({option(song("n", "Song", "Ann"))}, 200));
  // A file length of 0 means it is unknown, so even a 300 s lead is not called another length.
  EXPECT_FALSE(R::leadsAnotherLength({first(300.0)}, 0));

  // The album copy has to fit the file closely: 0.8 s off is accepted, while the 1.5 s of the next
  // one is too much.
  const ScoredCandidate near =
      option(song("near", "Song", "Ann", 200.8, {group("a", "Blue Days")}));
  const ScoredCandidate tooFar =
      option(song("far", "Song", "Ann", 201.5, {group("a", "Blue Days")}));
  // The matching copy passes both others, and those keep their order among themselves.
  EXPECT_EQ(
      ids(R::fileAlbumCopyFirst({first(215.0), tooFar, near}, "Song", "Ann", "Blue Days", 200)),
      (Ids{"near", "first", "far"}));
  EXPECT_EQ(ids(R::fileAlbumCopyFirst({first(215.0), tooFar}, "Song", "Ann", "Blue Days", 200)),
            (Ids{"first", "far"}));
  // The lead is only 3 s off, within the tolerance tested above, so the closer album copy does not
  // displace it.
  EXPECT_EQ(ids(R::fileAlbumCopyFirst({first(203.0), near}, "Song", "Ann", "Blue Days", 200)),
            (Ids{"first", "near"}));
}

TEST(OptionOrdering, VersionLeadAndFileAlbumVersionCopy) {
  const ScoredCandidate liveAway = option(
      song("live", "Song (Live)", "Ann", 230.0, {group("x", "Live at X", "Album", {"Live"})}));
  const ScoredCandidate liveOnAlbum =
      option(song("live2", "Song (Live)", "Ann", 230.0, {group("a", "Blue Days")}));
  // A live lead on another album differs from the file's plain title, whether a studio hint was
  // heard or none.
  EXPECT_TRUE(R::leadsAnotherVersion({liveAway}, "Song", "Blue Days", {hint("Song", "Ann")}));
  EXPECT_TRUE(R::leadsAnotherVersion({liveAway}, "Song", "Blue Days", {}));
  EXPECT_FALSE(
      R::leadsAnotherVersion({liveAway}, "Song", "Blue Days", {hint("Song (Live)", "Ann")}));
  // The same live title is accepted when the option is on the file's own album; without an album
  // tag, in the next case, there is nothing to judge by.
  EXPECT_FALSE(R::leadsAnotherVersion({liveOnAlbum}, "Song", "Blue Days", {}));
  EXPECT_FALSE(R::leadsAnotherVersion({liveAway}, "Song", std::nullopt, {}));
  const ScoredCandidate sequel = option(song("s2", "Song 2", "Ann", 200.0, {group("x", "X")}));
  // Having heard "Song 2" does not excuse it as hearing the live title did above: the number makes
  // it another song.
  EXPECT_TRUE(R::leadsAnotherVersion({sequel}, "Song", "Blue Days", {hint("Song 2", "Ann")}));
  const ScoredCandidate djMix =
      option(song("dj", "Song", "Ann", 200.0, {group("d", "Mix", "Album", {"DJ-mix"})}));
  // The title matches exactly here; the DJ-mix type of the release group alone makes it another
  // version.
  EXPECT_TRUE(R::leadsAnotherVersion({djMix}, "Song", "Blue Days", {}));

  // The file's version on the file's album moves to the front, even without
  // a length; the heard title by the file's artist counts too.
  const ScoredCandidate studio = option(song("st", "Song", "Ann", {}, {group("a", "Blue Days")}));
  EXPECT_EQ(ids(R::fileAlbumVersionFirst({liveAway, studio}, "Song", "Ann", "Blue Days", 200, {})),
            (Ids{"st", "live"}));
  // The album tag does not outweigh a take that fits the measured file
  // while the file-album copy lies more than 20 s off it.
  const ScoredCandidate studio200 =
      option(song("st200", "Song", "Ann", 200.0, {group("a", "Blue Days")}));
  const ScoredCandidate studio215 =
      option(song("st215", "Song", "Ann", 215.0, {group("a", "Blue Days")}));
  // For a file of 231 s the live take is 1 s off and the album copy 31 s, so the lead stays.
  EXPECT_EQ(
      ids(R::fileAlbumVersionFirst({liveAway, studio200}, "Song", "Ann", "Blue Days", 231, {})),
      (Ids{"live", "st200"}));
  // At 215 s the album copy is 16 s off, inside the 20 s limit, so the album decides although the
  // live take fits better.
  EXPECT_EQ(
      ids(R::fileAlbumVersionFirst({liveAway, studio215}, "Song", "Ann", "Blue Days", 231, {})),
      (Ids{"st215", "live"}));
  // With a file length of 0 no take can be said to fit, and the album decides again.
  EXPECT_EQ(ids(R::fileAlbumVersionFirst({liveAway, studio200}, "Song", "Ann", "Blue Days", 0, {})),
            (Ids{"st200", "live"}));
  EXPECT_EQ(
      ids(R::fileAlbumVersionFirst({liveAway, studio200}, "Song", "Ann", "Blue Days", 201, {})),
      (Ids{"st200", "live"}));

  const ScoredCandidate heardTitle =
      option(song("h", "Heard Song", "Ann Lee", 200.0, {group("a", "Blue Days")}));
  // The title tag does not match, but the heard title does, and the hint's credit includes the
  // file's artist. With the unrelated "Cid" in the next case, the heard title no longer counts.
  EXPECT_TRUE(R::isFileAlbumVersionCopy(heardTitle.candidate, "My Title", "Ann Lee", "Blue Days",
                                        {hint("Heard Song", "Ann Lee & Bob")}));
  EXPECT_FALSE(R::isFileAlbumVersionCopy(heardTitle.candidate, "My Title", "Ann Lee", "Blue Days",
                                         {hint("Heard Song", "Cid")}));
  ReleaseGroupRef boot = group("a", "Blue Days");
  boot.isBootleg = true;
  // Title, artist and album all match, so the bootleg mark is what rules this copy out.
  EXPECT_FALSE(R::isFileAlbumVersionCopy(song("b", "Song", "Ann", 200.0, {boot}), "Song", "Ann",
                                         "Blue Days", {}));
}

}  // namespace
}  // namespace orv
