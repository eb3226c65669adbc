// The options search seeded from a file's tags or name: the first page, the
// ranged searches after a full page and the title-only retry after an empty
// one.
#include <gtest/gtest.h>

#include <stop_token>

#include "identification/identification_service.h"
#include "support/orvellion_error.h"
#include "testlib/candidate_records.h"
#include "testlib/scripted_music_database.h"

namespace orv {
namespace {

using test::group;
using test::song;
using Hits = std::vector<Candidate>;
using HitsAnswer = test::ScriptedMusicDatabase::Answer<Hits>;
using Options = std::vector<CandidateSelection::ScoredCandidate>;

// The constants below and the script keys repeat this window as the text 196...210, so they must
// change together.
const LengthRange kWindow{196, 210};
// The first page is asked without a length range, even when a window is known.
const std::string kFirst = "searchRecordings(Blue Morning|Ann|100)";
const std::string kInWindow = "searchRecordings(Blue Morning|Ann|100|196...210)";
const std::string kAnyLength = "searchRecordings(Blue Morning|Ann|100|0...7200)";
const std::string kTitleOnly = "searchRecordings(Blue Morning|nil|100|196...210)";

// Every id brings an album of its own, so hits with different ids do not share a group.
Candidate seedHit(const std::string& id, const std::string& credit = "Ann") {
  return song(id, "Blue Morning", credit, 203, {group("rg-" + id, "Album " + id)});
}

// Numbering from 100 keeps the ids at three digits for the counts used here, so rec-100 is first
// both as found and in text order.
Hits hits(int count) {
  Hits all;
  for (int i = 0; i < count; ++i) all.push_back(seedHit("rec-" + std::to_string(100 + i)));
  return all;
}

struct SeedRig {
  // Passing nullopt for the window stands for a file of unknown length, and passing it for the
  // artist for a seed without one.
  Options options(std::optional<LengthRange> window = kWindow,
                  std::optional<std::string> artist = "Ann") {
    return IdentificationService::seedOptions("Blue Morning", artist, {}, window, 0, db,
                                              stop.get_token());
  }
  test::ScriptedMusicDatabase::Script<Hits>& search() {
    return db.script<Hits>("searchRecordings");
  }
  test::ScriptedMusicDatabase db;
  std::stop_source stop;
};

TEST(SeedOptions, APageOfNinetyNineIsRankedWithoutMoreSearches) {
  SeedRig rig;
  // One hit below the limit of 100 means the page was not cut off, so there is nothing more to
  // fetch. The ranking then keeps 8 of the 99.
  rig.search().on("Blue Morning|Ann|100", hits(99));
  EXPECT_EQ(rig.options().size(), 8u);
  EXPECT_EQ(rig.db.calls(), std::vector<std::string>{kFirst});
}

TEST(SeedOptions, AFullPageIsSearchedAgainInTheWindowThenOverAnyLength) {
  {
    SeedRig rig;
    // A page of exactly 100 has reached the limit and may have left recordings out, which is what
    // sets off the ranged search.
    rig.search().on("Blue Morning|Ann|100", hits(100));
    rig.search().on("Blue Morning|Ann|100|196...210", Hits{seedHit("rec-w")});
    const Options options = rig.options();
    // The single option shows that the hits from the window take the place of the first page and
    // are not added to its hundred.
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].candidate.recordingID, "rec-w");
    EXPECT_EQ(rig.db.calls(), (std::vector<std::string>{kFirst, kInWindow}));
  }
  {
    // The window finds nothing, and neither does any length: the first
    // page's ranking stands.
    SeedRig rig;
    rig.search().on("Blue Morning|Ann|100", hits(100));
    // A failed window search counts as an empty one, so the search over any length still gets its
    // turn.
    rig.search().on("Blue Morning|Ann|100|196...210",
                    std::vector<HitsAnswer>{OrvellionError::musicBrainzLookupFailed("HTTP 503")});
    const Options options = rig.options();
    EXPECT_EQ(options.size(), 8u);
    EXPECT_EQ(options[0].candidate.recordingID, "rec-100");
    EXPECT_EQ(rig.db.calls(), (std::vector<std::string>{kFirst, kInWindow, kAnyLength}));
  }
  {
    SeedRig rig;
    rig.search().on("Blue Morning|Ann|100", hits(100));
    rig.search().on("Blue Morning|Ann|100|0...7200", Hits{seedHit("rec-a")});
    // Without a window there is no search to narrow, so the any-length search comes straight after
    // the full page.
    EXPECT_EQ(rig.options(std::nullopt).size(), 1u);
    EXPECT_EQ(rig.db.calls(), (std::vector<std::string>{kFirst, kAnyLength}));
  }
}

TEST(SeedOptions, AnEmptyOrFailedPageRetriesByTitleKeepingTheSeedArtist) {
  SeedRig rig;
  rig.search().on("Blue Morning|Ann|100",
                  std::vector<HitsAnswer>{OrvellionError::musicBrainzLookupFailed("HTTP 503")});
  // The retry asks without an artist, so Carla's recording is found as well. The hits are still
  // held to the seed artist afterwards, and that leaves rec-a alone.
  rig.search().on("Blue Morning|nil|100|196...210",
                  Hits{seedHit("rec-c", "Carla"), seedHit("rec-a")});
  const Options options = rig.options();
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].candidate.recordingID, "rec-a");
  EXPECT_EQ(rig.db.calls(), (std::vector<std::string>{kFirst, kTitleOnly}));

  // Without a seed artist or without a window there is no retry.
  rig.db.clearCalls();
  EXPECT_TRUE(rig.options(std::nullopt).empty());
  EXPECT_EQ(rig.db.calls(), std::vector<std::string>{kFirst});
  rig.db.clearCalls();
  EXPECT_TRUE(rig.options(kWindow, std::nullopt).empty());
  // With no seed artist the first page is already a search by title alone, and when it comes back
  // empty the options stay empty.
  EXPECT_EQ(rig.db.calls(), std::vector<std::string>{"searchRecordings(Blue Morning|nil|100)"});
}

TEST(SeedOptions, CancellationSkipsTheSecondSearches) {
  SeedRig full;
  full.search().on("Blue Morning|Ann|100", hits(100));
  // The stop comes while the first page is being fetched. The page is still ranked into 8 options,
  // but being full no longer leads to a ranged search.
  full.db.onCall = [&](const std::string&) { full.stop.request_stop(); };
  EXPECT_EQ(full.options().size(), 8u);
  EXPECT_EQ(full.db.calls(), std::vector<std::string>{kFirst});

  SeedRig empty;
  // This hit would turn up as an option if the title-only retry were made, so the empty result
  // shows that the stop prevented it.
  empty.search().on("Blue Morning|nil|100|196...210", Hits{seedHit("rec-a")});
  empty.db.onCall = [&](const std::string&) { empty.stop.request_stop(); };
  EXPECT_TRUE(empty.options().empty());
  EXPECT_EQ(empty.db.calls(), std::vector<std::string>{kFirst});
}

}  // namespace
}  // namespace orv
