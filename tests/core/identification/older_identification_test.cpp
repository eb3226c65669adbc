// The identification of a service built without the recognition-first
// stages, and its searches seeded from the file's own tags or name.
#include <gtest/gtest.h>

#include <stop_token>

#include "identification/older_identification.h"
#include "identification_rig.h"
#include "matching/filename_query_seed.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;
using Hits = std::vector<Candidate>;
using HitsAnswer = test::ScriptedMusicDatabase::Answer<Hits>;

// A recording search hit with a score of its own.
Candidate hit(std::string id, std::string album, double score = 0.9) {
  // The group id is built from the album title, so hits given different albums also differ in
  // group.
  Candidate c =
      song(std::move(id), "Blue Morning", "The Lanterns", 203, {group("rg-" + album, album)});
  c.score = score;
  return c;
}

struct OlderRig : test::IdentificationRig {
  // Turning this flag off is what sends service.identify down the older path; the rest of the rig
  // is shared with the other identification tests.
  OlderRig() { service.shazamPrimary = false; }
  IdentificationService::ReviewRow identify(const TagSet& current = test::songTags()) {
    return service.identify(test::kSongPath, current);
  }
};

// Checks what a row holds when nothing is proposed: the proposed tags equal the current ones, the
// diff is empty and the verdict is a default one. Options and hint are left to the caller, since
// they may be present without a proposal.
void expectNoProposal(const IdentificationService::ReviewRow& row, const TagSet& current) {
  EXPECT_EQ(row.url, test::kSongPath);
  EXPECT_EQ(row.current, current);
  EXPECT_EQ(row.proposed, current);
  EXPECT_TRUE(row.diff.changedFields.empty());
  EXPECT_EQ(row.verdict, CandidateSelection::Verdict{});
  // The length of 203 is expected even in the cancelled row, so it does not hang on an answer from
  // the recogniser or the database.
  EXPECT_EQ(row.fingerprint.duration, 203);
  EXPECT_FALSE(row.keptOwnArtistsAlbum);
}

TEST(OlderIdentification, OneHintIsLookedUpByISRCAndTitleTitleHitsRankedFirst) {
  OlderRig rig;
  // The code is heard with spaces around it but must be asked as USAB1, so it is trimmed before
  // the lookup.
  rig.recognizer->heard = {hint("Blue Morning", "The Lanterns", " USAB1 ")};
  // rec-1 is answered by both lookups under different albums, so the album that survives tells
  // which copy was kept.
  rig.scriptISRC("USAB1", {hit("rec-1", "From The ISRC"), hit("rec-2", "Other")});
  rig.scriptSearch("Blue Morning|The Lanterns|25",
                   {hit("rec-1", "From The Title"), hit("rec-3", "Third"),
                    song("rec-x", "Blue Morning", "Someone Else", 203)});

  const auto row = rig.identify();

  EXPECT_EQ(rig.recognizer->calls(),
            std::vector<std::string>{"recognize(/music/Blue Morning.mp3)"});
  // The ISRC is asked first although its hits rank behind those of the title search: the order of
  // calls and the order of options are separate rules.
  EXPECT_EQ(rig.db->calls(),
            (std::vector<std::string>{"lookupByISRC(USAB1)",
                                      "searchRecordings(Blue Morning|The Lanterns|25)"}));
  expectNoProposal(row, test::songTags());
  // The row keeps the hint exactly as heard, with the spaces still around its ISRC.
  EXPECT_EQ(row.shazamHint, rig.recognizer->heard.front());
  std::vector<std::string> albums;
  for (const auto& option : row.options) albums.push_back(*option.candidate.releaseGroupTitle);
  // rec-1 came from the title search first; the other artist's hit is gone.
  EXPECT_EQ(albums, (std::vector<std::string>{"From The Title", "Third", "Other"}));
}

TEST(OlderIdentification, AHintWithoutOptionsTakesTheSeededOptionsAndKeepsTheHint) {
  OlderRig rig;
  // Without a title the hint allows only the ISRC lookup, which is not scripted and finds nothing.
  // The search that follows takes its title from the file's tags.
  rig.recognizer->heard = {hint(std::nullopt, "The Lanterns", "USAB1")};
  rig.scriptSearch("Blue Morning|The Lanterns|25", {hit("rec-1", "Night Songs")});
  const auto row = rig.identify();
  EXPECT_EQ(rig.db->calls(),
            (std::vector<std::string>{"lookupByISRC(USAB1)",
                                      "searchRecordings(Blue Morning|The Lanterns|25)"}));
  ASSERT_EQ(row.options.size(), 1u);
  EXPECT_EQ(row.shazamHint, rig.recognizer->heard.front());

  rig.db->clearCalls();
  rig.scriptSearch("Blue Morning|The Lanterns|25", {});
  const auto empty = rig.identify();
  EXPECT_TRUE(empty.options.empty());
  // The hint stays in the row even when the seeded search finds nothing either, so an empty option
  // list does not mean that nothing was heard.
  EXPECT_EQ(empty.shazamHint, rig.recognizer->heard.front());
}

TEST(OlderIdentification, WithoutAHintTheSeededOptionsComeWithoutHint) {
  OlderRig rig;
  // An empty recogniser slot is allowed and skips recognition. With no hint there is no ISRC to
  // look up, so the seeded search is the first call.
  rig.service.shazam.reset();
  rig.scriptSearch("Blue Morning|The Lanterns|25", {hit("rec-1", "Night Songs")});
  const auto row = rig.identify();
  EXPECT_EQ(rig.db->calls(),
            std::vector<std::string>{"searchRecordings(Blue Morning|The Lanterns|25)"});
  EXPECT_EQ(row.options.size(), 1u);
  EXPECT_FALSE(row.shazamHint);
}

// A Discogs search that answers one hit and logs its questions.
struct OneHitDiscogs final : DiscogsSearching {
  std::vector<std::string> asked;
  std::vector<Candidate> search(const std::string& title, const std::optional<std::string>& artist,
                                std::int64_t limit) override {
    // A missing artist is logged as "nil", which keeps it apart from an artist that is an empty
    // string.
    asked.push_back(title + "|" + artist.value_or("nil") + "|" + std::to_string(limit));
    Candidate c = hit("discogs:1", "Vinyl Days");
    c.matchSource = Candidate::MatchSource::discogsText;
    return {c};
  }
};

TEST(OlderIdentification, TheDiscogsSlotIsAskedLastAndOnlyWhenFilled) {
  OlderRig rig;
  // With both slots empty and no Discogs search set, identify must still return a full row without
  // options rather than fail.
  rig.service.musicBrainzSearch.reset();
  rig.service.shazam.reset();
  const auto none = rig.identify();
  expectNoProposal(none, test::songTags());
  EXPECT_TRUE(none.options.empty());
  EXPECT_FALSE(none.shazamHint);

  // The test keeps its own pointer beside the service's, so the log can be read after the call.
  auto discogs = std::make_shared<OneHitDiscogs>();
  rig.service.discogsSearch = discogs;
  const auto row = rig.identify();
  // The Discogs question uses the same title and artist as the seeded search but a limit of 8
  // instead of 25.
  EXPECT_EQ(discogs->asked, std::vector<std::string>{"Blue Morning|The Lanterns|8"});
  ASSERT_EQ(row.options.size(), 1u);
  EXPECT_EQ(row.options[0].candidate.recordingID, "discogs:1");
  EXPECT_FALSE(row.shazamHint);
}

TEST(OlderIdentification, ACancelledTaskAsksNothingAndGetsAnEmptyRow) {
  OlderRig rig;
  rig.recognizer->heard = {hint("Blue Morning", "The Lanterns", "USAB1")};
  auto discogs = std::make_shared<OneHitDiscogs>();
  rig.service.discogsSearch = discogs;
  std::stop_source stop;
  // identify takes no token, so the scope is what carries the stop to it. The scope must still be
  // alive when identify runs.
  CancellationScope scope(stop.get_token());
  // The stop is requested after the scope took its token. The token shares its state with the
  // source, so the later request is still seen.
  stop.request_stop();
  const auto row = rig.identify();
  EXPECT_TRUE(rig.recognizer->calls().empty());
  EXPECT_TRUE(rig.db->calls().empty());
  EXPECT_TRUE(discogs->asked.empty());
  expectNoProposal(row, test::songTags());
  EXPECT_TRUE(row.options.empty());
}

TEST(OlderIdentification, AFailedRecognitionCountsAsNoHint) {
  OlderRig rig;
  // The recogniser's error is swallowed, and the row is the same as with nothing heard: options
  // from the seeded search and no hint.
  rig.recognizer->failure = OrvellionError::fingerprintFailed("no session");
  rig.scriptSearch("Blue Morning|The Lanterns|25", {hit("rec-1", "Night Songs")});
  const auto row = rig.identify();
  EXPECT_EQ(row.options.size(), 1u);
  EXPECT_FALSE(row.shazamHint);
}

// The seeded search of the entry.

TEST(SeedSearchOptions, NoSeedTitleAsksNothing) {
  test::ScriptedMusicDatabase db;
  // A track number, a dash and an underscore leave no title in the name, and the tags are empty,
  // so there is nothing to search for.
  EXPECT_TRUE(OlderIdentification::seedSearchOptions("/music/01 - _.mp3", {}, db).empty());
  EXPECT_TRUE(db.calls().empty());
}

TEST(SeedSearchOptions, RetryTitlesFollowAFailedOrFruitlessSearchUntilOneRanks) {
  TagSet tags;
  tags.title = "Seven Days (Live)";
  // The retry titles come from the same function the search relies on, so the expected calls
  // follow its rules instead of repeating them.
  const std::vector<std::string> retries = FilenameQuerySeed::retryTitles(*tags.title);
  // Both retries[0] and retries[1] are indexed below, so the test has to stop here if there are
  // fewer.
  ASSERT_GE(retries.size(), 2u);

  test::ScriptedMusicDatabase db;
  auto& search = db.script<Hits>("searchRecordings");
  // The three titles cover the three outcomes in turn: the first search fails, the second finds
  // nothing and the third brings hits. The artist is "nil" because neither the tags nor the name
  // x.mp3 gives one.
  search.on("Seven Days (Live)|nil|25",
            std::vector<HitsAnswer>{OrvellionError::musicBrainzLookupFailed("HTTP 503")});
  search.on(retries[0] + "|nil|25", Hits{});
  Hits many;
  for (int i = 0; i < 25; ++i)
    many.push_back(hit("rec-" + std::to_string(i), "Album " + std::to_string(i)));
  search.on(retries[1] + "|nil|25", many);

  const auto options = OlderIdentification::seedSearchOptions("/music/x.mp3", tags, db);

  // All 25 hits differ in recording and album, and 8 of them are kept, so the list is cut by a
  // limit and not by merging.
  EXPECT_EQ(options.size(), 8u);
  std::vector<std::string> expected = {"searchRecordings(Seven Days (Live)|nil|25)",
                                       "searchRecordings(" + retries[0] + "|nil|25)",
                                       "searchRecordings(" + retries[1] + "|nil|25)"};
  // The calls end with the title that ranked, even if retryTitles offers more after it.
  EXPECT_EQ(db.calls(), expected);
}

TEST(SeedSearchOptions, CancellationBeforeASearchEndsWithNoOptions) {
  TagSet tags;
  tags.title = "Seven Days (Live)";
  test::ScriptedMusicDatabase db;
  std::stop_source stop;
  // The stop comes during the first search, which finds nothing. Retry titles exist for this
  // title, so the single logged call shows that the stop is checked before the next one.
  db.onCall = [&](const std::string&) { stop.request_stop(); };
  EXPECT_TRUE(
      OlderIdentification::seedSearchOptions("/music/x.mp3", tags, db, stop.get_token()).empty());
  EXPECT_EQ(db.calls(), std::vector<std::string>{"searchRecordings(Seven Days (Live)|nil|25)"});

  db.clearCalls();
  // The token is already stopped at this point, so not even the first search is made. The log had
  // to be cleared to show that.
  EXPECT_TRUE(
      OlderIdentification::seedSearchOptions("/music/x.mp3", tags, db, stop.get_token()).empty());
  EXPECT_TRUE(db.calls().empty());
}

}  // namespace
}  // namespace orv
