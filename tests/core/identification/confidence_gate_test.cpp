// Stage 12: the alias questions, the three gate checks, the verdict over the
// row recording, the confident row with its menu, and why a pick is not
// confident.
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>

#include "identification/confidence_gate.h"
#include "identification_rig.h"
#include "model/tag_diff.h"
#include "recognition/copy_rules.h"
#include "recognition/review_reason.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::option;
using test::song;
using Calls = std::vector<std::string>;
using Box = std::shared_ptr<ShazamPrimaryRules::ReasonBox>;

// The first release date is what the proposed year comes from: 1999-03-01 shows up as 1999 in the
// first test below.
ReleaseGroupRef nightSongs() {
  ReleaseGroupRef g = group("rg-1", "Night Songs");
  g.firstReleaseDate = "1999-03-01";
  return g;
}

// The defaults fit the default hints of GateRig, song and artist alike, so a test that changes one
// thing sees the effect of that thing alone.
Candidate pick(std::string id = "rec-1", std::optional<std::string> title = "Blue Morning") {
  return ShazamPrimaryRules::scored(
      song(std::move(id), std::move(title), "The Lanterns", 203, {nightSongs()}), true);
}

// A run that passes the gate as it stands: two agreeing hints and a pick of the same song. A test
// spoils or replaces one part before it calls gate().
struct GateRig {
  explicit GateRig(std::vector<ShazamHint> hints = {hint("Blue Morning", "The Lanterns"),
                                                    hint("Blue Morning", "The Lanterns")},
                   TagSet tags = {}) {
    run = rig.runWith(std::move(hints), std::move(tags));
    run.pick = pick();
    run.stop = stop.get_token();
    // The gate is given only the run. It leaves its reason in the box bound here for the current
    // task, which is where the tests read it.
    bound.emplace(ShazamPrimaryRules::reviewReason(), box);
  }
  std::optional<IdentificationService::ReviewRow> gate() {
    return ConfidenceGate::confidentRow(run);
  }

  test::IdentificationRig rig{203};
  std::stop_source stop;
  IdentificationRun run;
  Box box = std::make_shared<ShazamPrimaryRules::ReasonBox>();
  // Declared last so that it is destroyed first: the binding ends while the box and the run still
  // exist. It is optional because it can only be made in the constructor's body, once the box is
  // there.
  std::optional<TaskLocal<Box>::Binding> bound;
};

// The file has a title and an artist but no album, so the proposal must add the album and the year
// while the title stays out of the changed fields.
TEST(ConfidenceGate, AConfidentPickEndsTheRunWithTheProposalAndTheWinnerFirst) {
  TagSet tags;
  tags.title = "Blue Morning";
  tags.artist = "The Lanterns";
  GateRig r({hint("Blue Morning", "The Lanterns"), hint("Blue Morning", "The Lanterns")}, tags);
  const Candidate other =
      song("rec-2", "Grey Evening", "The Lanterns", 250, {group("rg-2", "Dusk")});
  // The pick stands here twice, at 0.9 and 0.5, around another song at 0.6. Three entries must
  // come out as two, with the verdict's own candidate and score in front.
  r.run.options = {option(pick("rec-1"), 0.9), option(other, 0.6), option(pick("rec-1"), 0.5)};

  const auto row = r.gate();

  ASSERT_TRUE(row);
  EXPECT_TRUE(r.rig.db->calls().empty());
  ASSERT_TRUE(row->verdict.candidate);
  EXPECT_TRUE(row->verdict.isConfident);
  const Candidate& winner = *row->verdict.candidate;
  EXPECT_EQ(winner.recordingID, "rec-1");
  EXPECT_EQ(winner.releaseGroupTitle, "Night Songs");
  EXPECT_EQ(row->proposed, IdentificationService::automaticProposal(tags, winner, false));
  EXPECT_EQ(row->proposed.album, "Night Songs");
  EXPECT_EQ(row->proposed.year, 1999);
  EXPECT_EQ(row->diff, TagDiff::between(tags, row->proposed));
  EXPECT_TRUE(row->diff.changedFields.contains(TagDiff::Field::album));
  EXPECT_FALSE(row->diff.changedFields.contains(TagDiff::Field::title));
  // The winner's other entries are dropped; the other song follows it.
  ASSERT_EQ(row->options.size(), 2u);
  EXPECT_EQ(row->options[0].candidate, winner);
  EXPECT_EQ(row->options[0].adjustedScore, row->verdict.adjustedScore);
  EXPECT_EQ(row->options[1], option(other, 0.6));
  EXPECT_EQ(row->shazamHint, r.run.leadHint);
  EXPECT_EQ(row->url, test::kSongPath);
  EXPECT_EQ(row->current, tags);
  EXPECT_FALSE(row->keptOwnArtistsAlbum);
  // A confident row leaves no reason behind; a text in the box would mean that the row was
  // withheld.
  EXPECT_TRUE(r.box->reason.empty());
}

// The pick is only on a compilation, so "Night Songs" can reach the proposal from the cut alone.
// The test lists no options, yet the menu must still open with the cut.
TEST(ConfidenceGate, TheAlbumCutCopyIsJudgedAndProposedInPlaceOfThePick) {
  GateRig r;
  r.run.pick = pick("rec-1");
  r.run.pick->releaseGroups = {group("rg-comp", "Hits", "Album", {"Compilation"})};
  Candidate cut = song("cut-1", "Blue Morning", "The Lanterns", 204, {nightSongs()});
  // Starts at 0 so that the 1.0 expected below can only come from scoring the cut anew.
  cut.score = 0;
  r.run.albumCutCopy = cut;

  const auto row = r.gate();

  ASSERT_TRUE(row);
  EXPECT_EQ(row->verdict.candidate->recordingID, "cut-1");
  EXPECT_EQ(row->verdict.candidate->score, 1.0);  // scored as a passing pick
  EXPECT_EQ(row->proposed.album, "Night Songs");
  EXPECT_EQ(row->options.front().candidate.recordingID, "cut-1");
}

// Each case names the reason that must be left when the row is withheld, or none when it must be
// confident. The letters in the case names mark the three ways to pass.
TEST(ConfidenceGate, EachCheckHasItsRoad) {
  const ShazamHint heard = hint("Blue Morning", "The Lanterns");
  const ShazamHint other = hint("Grey Evening", "Somebody Else");
  TagSet fileSong;
  fileSong.title = "Blue Morning";
  fileSong.artist = "The Lanterns";
  Candidate live = pick("rec-live", "Blue Morning (Live)");
  struct Case {
    std::string name;
    std::vector<ShazamHint> hints;
    TagSet tags;
    Candidate pick;
    bool liveOnFileAlbum;
    std::optional<std::string> reason;  // none: confident
  };
  // The cases work in pairs. One hint fails even though the file's tags name the same song.
  // Disagreeing hints pass or fail by the file's tags alone, and the live take by liveOnFileAlbum
  // alone.
  const Case cases[] = {
      {"the hints agree (B)", {heard, heard}, {}, pick(), false, std::nullopt},
      {"one hint never passes", {heard}, fileSong, pick(), false, "one-section"},
      {"disagreeing hints, the lead is the file's song (C)",
       {heard, other},
       fileSong,
       pick(),
       false,
       std::nullopt},
      {"disagreeing hints, the file's tags are not the lead's song",
       {heard, other},
       {},
       pick(),
       false,
       "sections-disagree"},
      {"a live take for a studio hint", {heard, heard}, fileSong, live, false, "version"},
      {"a live take on the file's live album (A)",
       {heard, heard},
       fileSong,
       live,
       true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig per case, so no reason from the case before can be mistaken for this one's.
    GateRig r(c.hints, c.tags);
    r.run.pick = c.pick;
    r.run.liveOnFileAlbum = c.liveOnFileAlbum;
    const auto row = r.gate();
    EXPECT_EQ(!row, c.reason.has_value());
    EXPECT_EQ(r.box->reason, c.reason.value_or(""));
    // A withheld pick is named as artist and title, such as "The Lanterns - Blue Morning (Live)";
    // after a confident row the name is empty.
    EXPECT_EQ(r.box->pick, c.reason ? "The Lanterns - " + *c.pick.title : "");
  }
}

// The option at 0.9 must not step in for the missing pick, and the text left in the box from
// before must be cleared, or the reason would be shown beside the wrong song.
TEST(ConfidenceGate, WithoutAPickNothingIsAskedAndTheReasonIsNoPick) {
  GateRig r;
  r.run.pick.reset();
  r.run.options = {option(pick(), 0.9)};
  r.box->pick = "stale";
  EXPECT_FALSE(r.gate());
  EXPECT_TRUE(r.rig.db->calls().empty());
  EXPECT_EQ(r.box->reason, "no-pick");
  EXPECT_EQ(r.box->pick, "");
}

// Neither credited name is the heard "Zed", so the database is asked about each. A yes puts "Zed"
// in that name's place: Xavi gives "Zed feat. Yuri", and Yuri gives "Xavi feat. Zed".
TEST(ConfidenceGate, AliasAnswersGiveTheSongTestMoreCredits) {
  using Answer = test::ScriptedMusicDatabase::Answer<bool>;
  const Answer yes = true;
  const Answer no = false;
  const Answer failed = OrvellionError::musicBrainzLookupFailed("HTTP 503");
  struct Case {
    std::string name;
    Answer xavi, yuri;
    std::vector<std::string> aliases;
    bool confident;
  };
  const Case cases[] = {
      {"the first name is an alias", yes, no, {"Zed feat. Yuri"}, true},
      {"the second name is, the first question failed", failed, yes, {"Xavi feat. Zed"}, true},
      {"both failed: as two noes", failed, failed, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GateRig r({hint("Blue Morning", "Zed"), hint("Blue Morning", "Zed")});
    r.run.pick->artistCredit = "Xavi feat. Yuri";
    r.run.pick->artists = {"Xavi", "Yuri"};
    r.rig.db->script<bool>("artist").on("Xavi|Zed", {c.xavi}).on("Yuri|Zed", {c.yuri});

    const auto row = r.gate();

    // Both questions are asked in all three cases: neither a yes nor a failure of the first spares
    // the second.
    EXPECT_EQ(r.rig.db->calls(), (Calls{"artist(Xavi|Zed)", "artist(Yuri|Zed)"}));
    EXPECT_EQ(r.run.creditAliases, c.aliases);
    EXPECT_EQ(row.has_value(), c.confident);
    // A failed question does not end the run with an error. Two failures leave no alias, and the
    // pick is refused as a disagreement.
    EXPECT_EQ(r.box->reason, c.confident ? "" : "shazam-disagrees");
  }
}

TEST(ConfidenceGate, QuestionsStopWhenTheTaskIsCancelledAndWithoutAHeardArtist) {
  {
    // Asked under the heard credit's lead name.
    GateRig r({hint("Blue Morning", "Zed & Walt"), hint("Blue Morning", "Zed & Walt")});
    r.run.pick->artistCredit = "Xavi feat. Yuri";
    r.run.pick->artists = {"Xavi", "Yuri"};
    // The stop comes while the first question is being answered. That answer still counts, but
    // Yuri is never asked about.
    r.rig.db->onCall = [&](const std::string&) { r.stop.request_stop(); };
    r.rig.db->script<bool>("artist").otherwise(true);
    r.gate();
    EXPECT_EQ(r.rig.db->calls(), Calls{"artist(Xavi|Zed)"});
    EXPECT_EQ(r.run.creditAliases, std::vector<std::string>{"Zed feat. Yuri"});
  }
  {
    // With no heard artist there is no name to compare the credit with, so the database is left
    // alone.
    GateRig r({hint("Blue Morning", std::nullopt), hint("Blue Morning", std::nullopt)});
    r.run.pick->artistCredit = "Xavi";
    r.run.pick->artists = {"Xavi"};
    r.gate();
    EXPECT_TRUE(r.rig.db->calls().empty());
  }
}

// All occurrences are replaced, so "Ann & Ann" becomes "Zed & Zed". Case matters: "X" is not found
// in "x feat. Y", and then, as with no credit at all, the alias stands alone.
TEST(ConfidenceGate, TheCreditAliasReplacesTheQuestionOnlyAsExactText) {
  EXPECT_EQ(ConfidenceGate::creditAlias("X feat. Y", "X", "Z"), "Z feat. Y");
  EXPECT_EQ(ConfidenceGate::creditAlias("Ann & Ann", "Ann", "Zed"), "Zed & Zed");
  EXPECT_EQ(ConfidenceGate::creditAlias("x feat. Y", "X", "Z"), "Z");
  EXPECT_EQ(ConfidenceGate::creditAlias(std::nullopt, "X", "Z"), "Z");
}

}  // namespace
}  // namespace orv
