// Albums that hold a song only in editions after their first release: the
// questions asked, the marks made and the album chosen after them.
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
using Editions = std::optional<AlbumEditions>;

// The window reaches seven either side of the 203 that picked() carries. Its text form, 196...210,
// is spelled out again in asked() and in the script keys, so a change here must be made there too.
const LengthRange kWindow{196, 210};

// The song came out with the album.
const AlbumEditions kOriginal{"1999-03-01", {"1999-03-01"}};
// The song came only with a reissue.
const AlbumEditions kLater{"1999-03-01", {"2004-10-11"}};

// Both dates get the same value, so the album reads alike whichever of the two is consulted.
ReleaseGroupRef album(const std::string& id, const std::string& date) {
  ReleaseGroupRef g = group(id, "Album " + id);
  g.firstReleaseDate = date;
  g.date = date;
  return g;
}

// The title carries a guest credit, while the questions expected below say plain "Blue Morning":
// the bracketed part must be gone before the database is asked. The four plain albums stand in
// date order with the EP last, so each marking moves the choice one album on.
Candidate picked(std::optional<std::string> title = "Blue Morning (feat. Bob)") {
  Candidate c =
      song("rec-1", std::move(title), "Ann", 203,
           {album("rg-1", "1999-03-01"), album("rg-2", "2001-01-01"), album("rg-3", "2003-01-01"),
            album("rg-4", "2005-01-01"), group("rg-ep", "Ann EP", "EP")});
  // These two are filled so that a test can tell whether they outlive the marking: they stay while
  // the album stays and are dropped once another album is chosen.
  c.releasedLengths = {203};
  c.discogsTrackPlace = AlbumTrackPlace{1, 1, 2, 10};
  return c;
}

struct MarkingRig {
  // The token comes from the rig's own stop source, so a stop requested from onCall during a
  // question reaches the call that is still running.
  Candidate mark(const Candidate& candidate) {
    return IdentificationService::markingLaterEditionAlbums(candidate, std::nullopt, kWindow, db,
                                                            stop.get_token());
  }
  test::ScriptedMusicDatabase::Script<Editions>& editions() {
    return db.script<Editions>("songEditions");
  }
  test::ScriptedMusicDatabase db;
  std::stop_source stop;
};

// Builds the line the scripted database logs for one question. The group, title and range between
// the brackets are also the key under which an answer is scripted.
std::string asked(const std::string& group, const std::string& title = "Blue Morning") {
  return "songEditions(" + group + "|" + title + "|196...210)";
}

TEST(LaterEditionMarking, AnAlbumThatHadTheSongFromTheStartStays) {
  MarkingRig rig;
  // The song's edition date, 1999-03-01, equals the album's first release, so no mark is due and
  // one question settles the album.
  rig.editions().on("rg-1|Blue Morning|196...210", Editions{kOriginal});
  EXPECT_EQ(rig.mark(picked()), picked());
  EXPECT_EQ(rig.db.calls(), std::vector<std::string>{asked("rg-1")});
}

TEST(LaterEditionMarking, LaterEditionAlbumsAreMarkedAndTheAlbumChosenAgain) {
  MarkingRig rig;
  // The song's earliest edition here is 2004-10-11, after the album's 1999-03-01, which is what
  // earns the mark.
  rig.editions().on("rg-1|Blue Morning|196...210", Editions{kLater});
  rig.editions().on("rg-2|Blue Morning|196...210", Editions{kOriginal});
  const Candidate marked = rig.mark(picked());
  // The first round marks rg-1 and moves the choice to rg-2. The second finds rg-2 original and
  // ends the rounds, so rg-3 is not asked about.
  EXPECT_EQ(rig.db.calls(), (std::vector<std::string>{asked("rg-1"), asked("rg-2")}));
  EXPECT_EQ(marked.releaseGroups[0].isLaterEditionOnly, true);
  EXPECT_FALSE(marked.releaseGroups[1].isLaterEditionOnly);
  EXPECT_EQ(marked.releaseGroupID, "rg-2");
  EXPECT_EQ(marked.releaseGroupTitle, "Album rg-2");
  EXPECT_EQ(marked.releaseDate, "2001-01-01");
  // The new choice rewrites id, title and date together, and the lengths and track place held
  // while rg-1 was chosen are cleared.
  EXPECT_TRUE(marked.releasedLengths.empty());
  EXPECT_FALSE(marked.discogsTrackPlace);
}

TEST(LaterEditionMarking, AtMostThreeAlbumsAreAsked) {
  MarkingRig rig;
  rig.editions().otherwise(Editions{kLater});
  const Candidate marked = rig.mark(picked());
  EXPECT_EQ(rig.db.calls(),
            (std::vector<std::string>{asked("rg-1"), asked("rg-2"), asked("rg-3")}));
  // Three marks use up the questions, and the choice still moves past rg-3. The album chosen last,
  // rg-4, is therefore one that was not asked about.
  EXPECT_EQ(marked.releaseGroupID, "rg-4");
}

TEST(LaterEditionMarking, AFailedOrAbsentAnswerEndsTheRoundsKeepingTheMarks) {
  MarkingRig rig;
  rig.editions().on("rg-1|Blue Morning|196...210", Editions{kLater});
  // The error does not leave the call. It gives rg-2 no mark, so rg-2 stays chosen, and the mark
  // rg-1 got in the round before is kept.
  rig.editions().on("rg-2|Blue Morning|196...210",
                    std::vector<test::ScriptedMusicDatabase::Answer<Editions>>{
                        OrvellionError::musicBrainzLookupFailed("HTTP 503")});
  const Candidate marked = rig.mark(picked());
  EXPECT_EQ(rig.db.calls(), (std::vector<std::string>{asked("rg-1"), asked("rg-2")}));
  EXPECT_EQ(marked.releaseGroups[0].isLaterEditionOnly, true);
  EXPECT_EQ(marked.releaseGroupID, "rg-2");

  MarkingRig absent;  // no first release date: absent
  EXPECT_EQ(absent.mark(picked()), picked());
  EXPECT_EQ(absent.db.calls(), std::vector<std::string>{asked("rg-1")});
}

TEST(LaterEditionMarking, NothingIsAskedWithoutATitleOrAPlainAlbum) {
  MarkingRig rig;
  // A missing title and one of nothing but white space count alike: trimming " \n" leaves no title
  // to ask with.
  for (const std::optional<std::string>& title :
       {std::optional<std::string>{}, std::optional<std::string>{" \n"}}) {
    EXPECT_EQ(rig.mark(picked(title)), picked(title));
  }
  // An EP and a compilation are not plain albums, so neither is asked about even though the title
  // is usable.
  Candidate onEP = song("rec-2", "Blue Morning", "Ann", 203, {group("rg-ep", "Ann EP", "EP")});
  EXPECT_EQ(rig.mark(onEP), onEP);
  Candidate compilation =
      song("rec-3", "Blue Morning", "Ann", 203, {group("rg-c", "Hits", "Album", {"Compilation"})});
  EXPECT_EQ(rig.mark(compilation), compilation);
  EXPECT_TRUE(rig.db.calls().empty());

  // A title that is only a bracketed part is asked as it stands, trimmed.
  rig.mark(song("rec-4", " (Intro) ", "Ann", 30, {album("rg-9", "1999")}));
  // Dropping the bracketed part would leave nothing, so the whole title is used. The song is 30
  // long, yet the question still says 196...210: the window comes from the argument, not from the
  // candidate.
  EXPECT_EQ(rig.db.calls(), std::vector<std::string>{asked("rg-9", "(Intro)")});
}

TEST(LaterEditionMarking, ACancelledTaskAsksNoFurtherRound) {
  MarkingRig rig;
  rig.stop.request_stop();
  EXPECT_EQ(rig.mark(picked()), picked());
  EXPECT_TRUE(rig.db.calls().empty());

  MarkingRig after;
  after.editions().otherwise(Editions{kLater});
  // The stop arrives during the first question. That answer is still used, so rg-1 is marked and
  // rg-2 chosen, but no round follows to ask about rg-2.
  after.db.onCall = [&](const std::string&) { after.stop.request_stop(); };
  const Candidate marked = after.mark(picked());
  EXPECT_EQ(after.db.calls(), std::vector<std::string>{asked("rg-1")});
  EXPECT_EQ(marked.releaseGroupID, "rg-2");
}

TEST(LaterEditionMarking, OnlyTheFirstGroupOfARepeatedIdIsMarked) {
  MarkingRig rig;
  rig.editions().on("rg-1|Blue Morning|196...210", Editions{kLater});
  rig.editions().on("rg-2|Blue Morning|196...210", Editions{kOriginal});
  Candidate twice = picked();
  // The second rg-1 lands at the very end, behind the EP, so front() and back() below are two
  // groups with one id.
  twice.releaseGroups.push_back(album("rg-1", "1999-03-01"));
  const Candidate marked = rig.mark(twice);
  EXPECT_EQ(marked.releaseGroups.front().isLaterEditionOnly, true);
  EXPECT_FALSE(marked.releaseGroups.back().isLaterEditionOnly);
}

}  // namespace
}  // namespace orv
