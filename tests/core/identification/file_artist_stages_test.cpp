// Stages 13 and 14: the copies under the file's own artist behind a sample,
// the heard order and the pick option, and the wider official copy.
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>

#include "identification/file_artist_stages.h"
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
using HitsAnswer = test::ScriptedMusicDatabase::Answer<Hits>;
using Calls = std::vector<std::string>;
using Box = std::shared_ptr<ShazamPrimaryRules::ReasonBox>;
using Options = std::vector<CandidateSelection::ScoredCandidate>;

// A release group that is a bootleg only by its flag. A recording with no other group does not
// count as an official copy.
ReleaseGroupRef bootleg(const std::string& id) {
  ReleaseGroupRef g = group(id, "Live at the Barn");
  g.isBootleg = true;
  return g;
}

// Sets up a run and binds a reason box to the current task, so that notes written by the stages
// can be read back from `box`.
struct StagesRig {
  StagesRig(std::vector<ShazamHint> hints, TagSet tags, double seconds = 203) : rig(seconds) {
    run = rig.runWith(std::move(hints), std::move(tags));
    run.stop = stop.get_token();
    // Bound in the constructor, so the box is in place before a test calls any stage.
    bound.emplace(ShazamPrimaryRules::reviewReason(), box);
  }

  test::IdentificationRig rig;
  std::stop_source stop;
  IdentificationRun run;
  // Declared before `bound`, because members are destroyed in reverse order: the binding ends
  // first, while the box still exists.
  Box box = std::make_shared<ShazamPrimaryRules::ReasonBox>();
  // Optional so that the binding can be made in the constructor body; it then lasts as long as the
  // rig.
  std::optional<TaskLocal<Box>::Binding> bound;
};

// The lead hint is a sampled song; the second window heard the file's artist.
std::vector<ShazamHint> sampled(const std::string& fileArtist = "The Lanterns") {
  // The lead hint names another song and artist, while a later one names the file's artist. This
  // disagreement is what opens the search under the file's artist.
  return {hint("Old Tune", "Old Band"), hint("Blue Morning", fileArtist)};
}

// Follows both stages in their order of use: the first builds the list and returns true, and that
// result is handed to the second, which then leaves the list alone.
TEST(FileArtistStages, CopiesUnderTheFileArtistLeadAndThePickFollowsThem) {
  StagesRig r(sampled(), test::songTags());
  r.run.pick = song("rec-pick", "Old Tune", "Old Band", 203, {group("rg-old", "Oldies")});
  // This copy is 7 s off the file and fa-2 is exact, yet fa-1 must lead: the file's album outranks
  // the closer length.
  const Candidate onFileAlbum =
      song("fa-1", "Blue Morning", "The Lanterns", 210, {group("rg-1", "Night Songs")});
  const Candidate closer =
      song("fa-2", "Blue Morning", "The Lanterns", 203, {group("rg-2", "Singles", "Single")});
  // The answer order is neither the expected order nor free of strangers: "Grey Evening" is
  // another song and must be left out.
  r.rig.scriptSearch("Blue Morning|The Lanterns|100",
                     {closer, song("x-1", "Grey Evening", "The Lanterns", 203), onFileAlbum});
  // fa-1 is already listed without any release group, so the test can see whether the listed
  // option or the searched copy survives.
  r.run.options = {option(song("fa-1", "Blue Morning", "The Lanterns", 210)),
                   option(song("rec-x", "Old Tune", "Old Band", 203))};

  EXPECT_TRUE(FileArtistStages::fileArtistCopies(r.run));
  // Passing true keeps the wider search from running, so a single request is expected below and
  // the reason box stays empty.
  FileArtistStages::widerOfficialCopy(r.run, true);

  EXPECT_EQ(r.rig.db->calls(), Calls{"searchRecordings(Blue Morning|The Lanterns|100)"});
  // The file's album first; the heard option of fa-1 is dropped.
  EXPECT_EQ(test::optionIDs(r.run.options), (Calls{"fa-1", "fa-2", "rec-pick", "rec-x"}));
  // The album title proves that the searched copy replaced the bare one.
  EXPECT_EQ(r.run.options[0].candidate.releaseGroupTitle, "Night Songs");
  // The pick comes after the copies under the file's artist but before the remaining heard
  // options.
  EXPECT_EQ(r.run.options[2], FileArtistStages::pickOption(*r.run.pick, "Night Songs"));
  EXPECT_TRUE(r.box->widerCopy.empty());
}

// The whole credit "Ann & Bob" is asked first and "Ann" second. An empty answer and a failed
// search both lead to the second request. An answer with recordings does not, even if none of them
// is the file's song, and so the fitting copy under "Ann" stays unfound in that row.
TEST(FileArtistStages, AnEmptyFirstAnswerIsSearchedAgainUnderTheLeadName) {
  struct Case {
    std::string name;
    HitsAnswer first;
    HitsAnswer second;
    Calls calls;
    bool found;
  };
  const std::string first = "searchRecordings(Blue Morning|Ann & Bob|100)";
  const std::string second = "searchRecordings(Blue Morning|Ann|100)";
  const Hits underAnn = {song("fa-1", "Blue Morning", "Ann", 203)};
  const Case cases[] = {
      {"nothing found", Hits{}, underAnn, {first, second}, true},
      {"the search failed", test::lookupFailure(), underAnn, {first, second}, true},
      {"found, but no copy of the file's song",
       Hits{song("x", "Grey Evening", "Ann & Bob", 203)},
       underAnn,
       {first},
       false},
      {"the second search failed too: as nothing found",
       Hits{},
       test::lookupFailure(),
       {first, second},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TagSet tags = test::songTags();
    tags.artist = "Ann & Bob";
    StagesRig r(sampled("Ann"), tags);
    // Both searches are scripted in every row; the call list then shows whether the second one was
    // made.
    r.rig.db->script<Hits>("searchRecordings").on("Blue Morning|Ann & Bob|100", {c.first});
    r.rig.db->script<Hits>("searchRecordings").on("Blue Morning|Ann|100", {c.second});
    const bool found = FileArtistStages::fileArtistCopies(r.run);
    EXPECT_EQ(r.rig.db->calls(), c.calls);
    EXPECT_EQ(found, c.found);
    // The test sets no pick, so the list holds the found copy alone or stays empty.
    EXPECT_EQ(test::optionIDs(r.run.options), c.found ? Calls{"fa-1"} : Calls{});
  }
}

// Two ways to have nothing to search for: hints that agree on the file's own artist, so there is
// no sample, and a title that is blank.
TEST(FileArtistStages, NoSampleArtistOrNoTitleMeansNoSearch) {
  struct Case {
    std::string name;
    std::vector<ShazamHint> hints;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {"the hints agree",
       {hint("Blue Morning", "The Lanterns"), hint("Blue Morning", "The Lanterns")},
       "Blue Morning"},
      {"a blank title", sampled(), " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TagSet tags = test::songTags();
    tags.title = c.title;
    StagesRig r(c.hints, tags);
    // A listed option shows that the stage leaves the list as it was when it returns false.
    r.run.options = {option(song("rec-1", "Blue Morning", "The Lanterns", 203))};
    EXPECT_FALSE(FileArtistStages::fileArtistCopies(r.run));
    EXPECT_TRUE(r.rig.db->calls().empty());
    EXPECT_EQ(test::optionIDs(r.run.options), Calls{"rec-1"});
  }
}

TEST(FileArtistStages, ThePickOptionJoinsWhenItsRecordingIsMissing) {
  // Two groups, album before single, so the checks on pickOption further down can see that the
  // first one is used.
  const Candidate official =
      song("rec-pick", "Blue Morning", "The Lanterns", 203,
           {group("rg-1", "Night Songs"), group("rg-s", "Morning", "Single")});
  const Candidate bootlegOnly =
      song("rec-pick", "Blue Morning", "The Lanterns", 203, {bootleg("rg-b")});
  const auto other = option(song("rec-2", "Blue Morning", "The Lanterns", 203));
  struct Case {
    std::string name;
    Candidate pick;
    Options options;
    Calls ids;
  };
  // A missing pick goes to the front, and a listed one keeps its place, here the second. A pick
  // known only from bootlegs is added when the list is empty, since it is then the sole candidate,
  // but not beside other options.
  const Case cases[] = {
      {"missing: first", official, {other}, {"rec-pick", "rec-2"}},
      {"already listed", official, {other, option(official)}, {"rec-2", "rec-pick"}},
      {"bootleg only, into an empty list", bootlegOnly, {}, {"rec-pick"}},
      {"bootleg only, beside others", bootlegOnly, {other}, {"rec-2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagesRig r({hint("Blue Morning", "The Lanterns")}, test::songTags());
    r.run.pick = c.pick;
    r.run.options = c.options;
    // With a single hint by the file's artist no copies are searched, so a change in the list
    // comes from adding the pick. The return value says nothing about that and is not checked.
    FileArtistStages::fileArtistCopies(r.run);
    EXPECT_EQ(test::optionIDs(r.run.options), c.ids);
  }

  // Gives the pick values that must not carry over, such as an earlier chosen title and a score of
  // 1, and a group whose type and date can be traced into the option.
  Candidate typed = official;
  typed.releaseGroups.resize(1);
  typed.releaseGroups[0].type = "Other";
  typed.releaseGroups[0].primaryType.reset();
  typed.releaseGroups[0].firstReleaseDate = "1999";
  typed.releaseGroupTitle = "Chosen Earlier";
  typed.score = 1;
  const auto made = FileArtistStages::pickOption(typed, "Night Songs");
  // The option starts at zero although the pick scored 1, both here and in the candidate's own
  // score.
  EXPECT_EQ(made.adjustedScore, 0);
  EXPECT_FALSE(made.keptAlbum);
  EXPECT_EQ(made.candidate.releaseGroupID, "rg-1");
  // The title chosen earlier is overwritten, so the option is placed anew and does not inherit the
  // pick's placement.
  EXPECT_EQ(made.candidate.releaseGroupTitle, "Night Songs");
  EXPECT_FALSE(made.candidate.releaseGroupType);  // the group's type is not used
  EXPECT_EQ(made.candidate.releaseDate, "1999");
  EXPECT_EQ(made.candidate.score, 0);
  EXPECT_EQ(made.candidate.matchSource, Candidate::MatchSource::musicBrainzText);
  // A pick without release groups still makes an option, just without a group ID.
  EXPECT_FALSE(FileArtistStages::pickOption(song("p", "T", "A", 1), "X").candidate.releaseGroupID);
}

// One row of the wider search: its answer, the completion, and the expected list and note.
struct WiderCase {
  std::string name;
  HitsAnswer answer;
  std::optional<Candidate> completed;  // the look-up's answer
  Calls ids;
  // The note in the reason box is the chosen recording's ID and its length with one decimal, or
  // "none" if the search gave no new copy.
  std::string widerCopy;
};

// The list holds a bootleg only, so an official copy is looked for within 14 s of the file: 203
// gives 189 to 217, twice the reach of the album searches.
TEST(FileArtistStages, AWiderOfficialCopyGoesInFrontWhenNoOptionIsOne) {
  const std::string search = "searchRecordings(Blue Morning|The Lanterns|100|189...217)";
  const Candidate listed = song("rec-boot", "Blue Morning", "The Lanterns", 203, {bootleg("rg-b")});
  // w-near is 4 s off and w-far 13 s, so w-near wins though it comes second. The exact lengths do
  // not count: one recording is already listed and the other has the wrong artist.
  const Hits answer = {song("w-far", "Blue Morning", "The Lanterns", 216, {group("rg-f", "Far")}),
                       song("w-near", "Blue Morning", "The Lanterns", 199, {group("rg-n", "Near")}),
                       listed,
                       song("w-else", "Blue Morning", "Somebody", 203, {group("rg-e", "Else")})};
  // The second row separates the note from the list: once completed, the copy proves to be bootleg
  // only and is not added, but the note still names it. A failed search is noted as "none", like
  // one without new recordings.
  const WiderCase cases[] = {
      {"completed and ranked in front",
       answer,
       song("w-near", "Blue Morning", "The Lanterns", 199,
            {group("rg-n", "Near"), group("rg-m", "More")}),
       {"w-near", "rec-boot"},
       "w-near 199.0"},
      {"the completed copy is bootleg only",
       answer,
       song("w-near", "Blue Morning", "The Lanterns", 199, {bootleg("rg-n")}),
       {"rec-boot"},
       "w-near 199.0"},
      {"the search failed", test::lookupFailure(), std::nullopt, {"rec-boot"}, "none"},
      {"only listed recordings", Hits{listed}, std::nullopt, {"rec-boot"}, "none"},
  };
  for (const WiderCase& c : cases) {
    SCOPED_TRACE(c.name);
    StagesRig r({hint("Blue Morning", "The Lanterns"), hint("Blue Morning", "The Lanterns")},
                test::songTags());
    r.run.options = {option(listed)};
    r.rig.db->script<Hits>("searchRecordings")
        .on("Blue Morning|The Lanterns|100|189...217", {c.answer});
    r.rig.scriptRecording("w-near", c.completed);

    FileArtistStages::widerOfficialCopy(r.run, false);

    Calls calls = {search};
    // A look-up is expected wherever a copy was chosen, even if the completed record then rules it
    // out.
    if (c.widerCopy != "none") calls.push_back("lookupRecording(w-near)");
    EXPECT_EQ(r.rig.db->calls(), calls);
    EXPECT_EQ(test::optionIDs(r.run.options), c.ids);
    EXPECT_EQ(r.box->widerCopy, c.widerCopy);
  }
}

// Each row breaks one condition of the wider search and nothing else that matters to it: no
// options, options from the file's artist, an official copy in the list, or a file length of 0,
// from which no range can be built.
TEST(FileArtistStages, TheWiderSearchNeedsOptionsWithoutAnOfficialCopyAndAFileLength) {
  const auto bootlegOption =
      option(song("rec-boot", "Blue Morning", "The Lanterns", 203, {bootleg("rg-b")}));
  const auto officialOption =
      option(song("rec-1", "Blue Morning", "The Lanterns", 203, {group("rg-1", "Night Songs")}));
  struct Case {
    std::string name;
    Options options;
    bool byFileArtist;
    double seconds;
  };
  const Case cases[] = {
      {"no options", {}, false, 203},
      {"file-artist options", {bootlegOption}, true, 203},
      {"an official copy is listed", {officialOption}, false, 203},
      {"no file length", {bootlegOption}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagesRig r({hint("Blue Morning", "The Lanterns")}, test::songTags(), c.seconds);
    r.run.options = c.options;
    // A marker no stage would write. It tells a skipped search, which leaves the note alone, from
    // one that ran without result and wrote "none".
    r.box->widerCopy = "untouched";
    FileArtistStages::widerOfficialCopy(r.run, c.byFileArtist);
    EXPECT_TRUE(r.rig.db->calls().empty());
    EXPECT_EQ(r.run.options, c.options);
    EXPECT_EQ(r.box->widerCopy, "untouched");
  }
}

}  // namespace
}  // namespace orv
