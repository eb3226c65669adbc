// Stages 12 to 15 together: the confident row ends the run, the heard row
// proposes nothing and offers the reordered options with the sample or lead
// hint, and no option left hands the song to the no-lead fallback; then the
// no-lead fallback's seeds, retries, Discogs slot and hints.
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>

#include "identification/final_stages.h"
#include "identification/no_lead_fallback.h"
#include "identification_rig.h"
#include "recognition/review_reason.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::option;
using test::song;
using Hits = std::vector<Candidate>;
using Calls = std::vector<std::string>;
using Box = std::shared_ptr<ShazamPrimaryRules::ReasonBox>;
using Options = std::vector<CandidateSelection::ScoredCandidate>;

// The group id is derived from the recording id, so candidates with different ids land in
// different groups even when they name the same album. The title is set on the candidate itself as
// well, beside the group.
Candidate onAlbum(const std::string& id, std::string title, std::string credit,
                  const std::string& album) {
  Candidate c = song(id, std::move(title), std::move(credit), 203, {group("rg-" + id, album)});
  c.releaseGroupTitle = album;
  return c;
}

// Both tag sets must equal the file's own, the diff must be empty and the verdict must be a
// default one. Options and hint are left to the caller, because they differ from row to row.
void expectNothingProposed(const IdentificationService::ReviewRow& row, const TagSet& tags) {
  EXPECT_EQ(row.current, tags);
  EXPECT_EQ(row.proposed, tags);
  EXPECT_TRUE(row.diff.changedFields.empty());
  EXPECT_EQ(row.verdict, CandidateSelection::Verdict{});
  EXPECT_FALSE(row.keptOwnArtistsAlbum);
}

struct FinalRig {
  // The run gets its token from the rig's own stop source, so a test can cancel it later through
  // `stop`, even after the run is built.
  explicit FinalRig(std::vector<ShazamHint> hints, TagSet tags = test::songTags()) {
    run = rig.runWith(std::move(hints), std::move(tags));
    run.stop = stop.get_token();
  }
  // The length matches the 203 that onAlbum gives its songs, so candidates from that helper fit
  // the file.
  test::IdentificationRig rig{203};
  std::stop_source stop;
  IdentificationRun run;
};

TEST(FinalStages, TheHeardRowPutsTheHeardFileSongFirstAndProposesNothing) {
  FinalRig r({hint("Blue Morning", "The Lanterns")});
  const Candidate heard = onAlbum("rec-heard", "Blue Morning", "The Lanterns", "Night Songs");
  // The same candidate stands in the ISRC pool and second in the options, which lets the test see
  // it move: rec-old, rec-heard goes in and rec-heard, rec-old comes out.
  r.run.isrcPool = {heard};
  r.run.options = {option(onAlbum("rec-old", "Old Tune", "Old Band", "Oldies")), option(heard)};

  const auto row = FinalStages::row(r.run);

  ASSERT_TRUE(row);
  // One hint and no pick: nothing to ask, nothing to widen.
  EXPECT_TRUE(r.rig.db->calls().empty());
  expectNothingProposed(*row, test::songTags());
  EXPECT_EQ(test::optionIDs(row->options), (Calls{"rec-heard", "rec-old"}));
  // No sample hint was set on this run, so the row falls back to the lead hint.
  EXPECT_EQ(row->shazamHint, r.run.leadHint);
}

TEST(FinalStages, TheSampleHintRidesOnTheHeardRow) {
  FinalRig r({hint("Old Tune", "Old Band"), hint("Blue Morning", "The Lanterns")});
  // The sample hint is the second usable hint, while the pick below follows the first, so the two
  // point at different songs.
  r.run.sampleHint = r.run.usableHints[1];
  r.run.pick = onAlbum("rec-old", "Old Tune", "Old Band", "Oldies");
  // The script is keyed by title, artist and limit. It answers the sample hint's song, not the
  // pick's, so fa-1 can only come from a search made for the sample hint.
  r.rig.scriptSearch("Blue Morning|The Lanterns|100",
                     {onAlbum("fa-1", "Blue Morning", "The Lanterns", "Night Songs")});

  const auto row = FinalStages::row(r.run);

  ASSERT_TRUE(row);
  EXPECT_EQ(r.rig.db->calls(), Calls{"searchRecordings(Blue Morning|The Lanterns|100)"});
  // The run started with a pick but no options. The searched song goes first and the pick is still
  // offered after it, so the user can choose either.
  EXPECT_EQ(test::optionIDs(row->options), (Calls{"fa-1", "rec-old"}));
  EXPECT_EQ(row->shazamHint, r.run.sampleHint);
}

// Two equal hints agree with a pick of score 1. The gate must settle this from what the run
// already holds, which is why no search is scripted and the call log must stay empty.
TEST(FinalStages, AConfidentPickEndsTheRunAtTheGate) {
  FinalRig r({hint("Blue Morning", "The Lanterns"), hint("Blue Morning", "The Lanterns")});
  r.run.pick = onAlbum("rec-1", "Blue Morning", "The Lanterns", "Night Songs");
  r.run.pick->score = 1;
  r.run.pick->sources = 200;
  const auto row = FinalStages::row(r.run);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->verdict.isConfident);
  EXPECT_TRUE(r.rig.db->calls().empty());
}

TEST(FinalStages, NoOptionLeftGoesToTheNoLeadFallback) {
  FinalRig r({hint("Blue Morning", "The Lanterns")});
  // With neither a pick nor an option the stage returns an empty optional, not a row with an empty
  // list. That is how the caller can tell it has to go on to the fallback.
  EXPECT_FALSE(FinalStages::row(r.run));
  EXPECT_TRUE(r.rig.db->calls().empty());
}

// A Discogs search that answers from its script and logs what it is asked.
struct ScriptedDiscogs final : DiscogsSearching {
  std::vector<Candidate> search(const std::string& title, const std::optional<std::string>& artist,
                                std::int64_t limit) override {
    // The question is logged before the failure is thrown, so a failed search still counts as
    // asked. An absent artist is written as "nil" to keep it apart from an empty one.
    asked.push_back(title + "|" + artist.value_or("nil") + "|" + std::to_string(limit));
    if (fails) throw OrvellionError::musicBrainzLookupFailed("HTTP 503");
    return answer;
  }
  std::vector<Candidate> answer;
  bool fails = false;
  std::vector<std::string> asked;
};

struct FallbackRig : FinalRig {
  // The default is no hints at all, the case the fallback exists for. Tags come first here but
  // second in FinalRig, because more of these tests vary the tags.
  explicit FallbackRig(TagSet tags = test::songTags(), std::vector<ShazamHint> hints = {})
      : FinalRig(std::move(hints), std::move(tags)) {
    // The box is bound for as long as the rig lives, so whatever row() writes as the review reason
    // can be read from `box` afterwards.
    bound.emplace(ShazamPrimaryRules::reviewReason(), box);
  }
  IdentificationService::ReviewRow row() { return NoLeadFallback::row(run); }

  Box box = std::make_shared<ShazamPrimaryRules::ReasonBox>();
  // Declared after `box`, so it is destroyed first and the binding ends while the box is still
  // there. It is optional so that the constructor body can create it.
  std::optional<TaskLocal<Box>::Binding> bound;
};

TEST(NoLeadFallback, TheTagsSeedTheSearchAndItsOptionsMakeTheRow) {
  FallbackRig r;
  r.rig.scriptSearch("Blue Morning|The Lanterns|100",
                     {onAlbum("rec-1", "Blue Morning", "The Lanterns", "Night Songs"),
                      onAlbum("rec-2", "Blue Morning", "The Lanterns", "Dawn")});
  const auto row = r.row();
  EXPECT_EQ(r.rig.db->calls(), Calls{"searchRecordings(Blue Morning|The Lanterns|100)"});
  expectNothingProposed(row, test::songTags());
  EXPECT_EQ(test::optionIDs(row.options), (Calls{"rec-1", "rec-2"}));
  EXPECT_FALSE(row.shazamHint);
  // The run had no usable hint, so the reason is "no-shazam" even though the tags found options.
  EXPECT_EQ(r.box->reason, "no-shazam");
}

TEST(NoLeadFallback, EmptyTagsSeedFromTheFileName) {
  FallbackRig r(TagSet{});
  // The track number and the bracketed note must drop out and the rest split into artist and
  // title: "The Lanterns" and "Blue Morning". The scripted search answers only that pair.
  r.run.url = "/music/03 - The Lanterns - Blue Morning (Official Video).mp3";
  r.rig.scriptSearch("Blue Morning|The Lanterns|100",
                     {onAlbum("rec-1", "Blue Morning", "The Lanterns", "Night Songs")});
  const auto row = r.row();
  EXPECT_EQ(r.rig.db->calls(), Calls{"searchRecordings(Blue Morning|The Lanterns|100)"});
  EXPECT_EQ(test::optionIDs(row.options), Calls{"rec-1"});
}

TEST(NoLeadFallback, RetryTitlesAreSearchedUntilOneGivesOptions) {
  TagSet tags = test::songTags();
  // No script exists for this full title, so the searches made with it bring no options and the
  // fallback has to go on to a shorter one.
  tags.title = "Blue Morning (Twelve Remix)";
  FallbackRig r(tags);
  r.rig.scriptSearch("Blue Morning|The Lanterns|100",
                     {onAlbum("rec-1", "Blue Morning", "The Lanterns", "Night Songs")});
  const auto row = r.row();
  // The order matters: the full title with its artist, then the title alone but limited to the
  // file's length, 203 - 7 = 196 to 203 + 7 = 210, then the title without its bracket. The last
  // one gives rec-1.
  EXPECT_EQ(r.rig.db->calls(),
            (Calls{"searchRecordings(Blue Morning (Twelve Remix)|The Lanterns|100)",
                   "searchRecordings(Blue Morning (Twelve Remix)|nil|100|196...210)",
                   "searchRecordings(Blue Morning|The Lanterns|100)"}));
  EXPECT_EQ(test::optionIDs(row.options), Calls{"rec-1"});
}

TEST(NoLeadFallback, NoSearchTitleOrACancelledTaskGivesTheEmptyRow) {
  {
    FallbackRig r(TagSet{});
    // A name that is only a track number leaves no title to search for, so the row comes back
    // empty without a request.
    r.run.url = "/music/01.mp3";
    EXPECT_TRUE(r.row().options.empty());
    EXPECT_TRUE(r.rig.db->calls().empty());
  }
  {
    FallbackRig r;
    // This run has good tags, so only the stop request can explain why nothing is asked.
    r.stop.request_stop();
    EXPECT_TRUE(r.row().options.empty());
    EXPECT_TRUE(r.rig.db->calls().empty());
  }
}

TEST(NoLeadFallback, TheDiscogsSlotIsAskedOnlyWhenFilledAndNothingElseAnswered) {
  const Candidate found = onAlbum("dg-1", "Blue Morning", "The Lanterns", "Night Songs");
  struct Case {
    std::string name;
    bool filled, fails;
    Calls ids;
  };
  // The answer is filled in for each case, so an empty id list comes from the empty slot or the
  // failure, not from a search that found nothing.
  const Case cases[] = {
      {"empty slot", false, false, {}},
      {"the search fails", true, true, {}},
      {"the search answers", true, false, {"dg-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FallbackRig r;
    ScriptedDiscogs discogs;
    discogs.answer = {found};
    discogs.fails = c.fails;
    // The run keeps a plain pointer to a local, so `discogs` must outlive the call to row().
    if (c.filled) r.run.discogsSearch = &discogs;
    const auto row = r.row();
    // No MusicBrainz answer is scripted, which is what lets the run get as far as this slot. The
    // failing case is logged too: the error is absorbed and leaves a row without options.
    EXPECT_EQ(discogs.asked, c.filled ? Calls{"Blue Morning|The Lanterns|8"} : Calls{});
    EXPECT_EQ(test::optionIDs(row.options), c.ids);
    expectNothingProposed(row, test::songTags());
  }
}

TEST(NoLeadFallback, TheRowCarriesTheSampleHintElseTheFirstUsableHint) {
  const ShazamHint first = hint("Old Tune", "Old Band");
  const ShazamHint second = hint("Blue Morning", "The Lanterns");
  {
    FallbackRig r(test::songTags(), {first, second});
    EXPECT_EQ(r.row().shazamHint, first);
    // Hints were heard but no search gave an option, hence "no-options" and not the "no-shazam" of
    // a run without hints.
    EXPECT_EQ(r.box->reason, "no-options");
  }
  {
    FallbackRig r(test::songTags(), {first, second});
    r.run.sampleHint = second;
    // A reason written by an earlier stage must survive: the fallback fills the box only when it
    // is empty.
    r.box->reason = "length";
    EXPECT_EQ(r.row().shazamHint, second);
    EXPECT_EQ(r.box->reason, "length");
  }
}

}  // namespace
}  // namespace orv
