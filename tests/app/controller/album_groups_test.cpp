// Regrouping, the misfiled album-artist fix and the consolidation plan over
// review items built by hand.

#include <gtest/gtest.h>

#include "controller/album_consolidation.h"
#include "controller/album_regrouping.h"
#include "controller/misfiled_album_artists.h"
#include "matching/album_choice.h"
#include "testlib/candidate_records.h"

namespace orv {
namespace {

using Items = std::vector<std::shared_ptr<ReviewItem>>;
using Status = ReviewItem::Status;

// Disc, track and compilation fields are left unset here, so a test that needs them sets them on
// the result.
TagSet tags(std::string title, std::string artist, std::optional<std::string> album,
            std::optional<std::string> albumArtist = {}) {
  TagSet t;
  t.title = std::move(title);
  t.artist = std::move(artist);
  t.album = std::move(album);
  t.albumArtist = std::move(albumArtist);
  return t;
}

// A ready row matched to `candidate`, grouped the way the controller groups
// a new row: facts from its proposal and first option.
std::shared_ptr<ReviewItem> row(int id, TagSet current, TagSet proposed, Candidate candidate) {
  // The id also makes the path, so rows with different ids never share a file, and consolidation
  // plans list these ids as their targets.
  auto item = std::make_shared<ReviewItem>("/music/" + std::to_string(id) + ".mp3", id);
  item->status = Status::ready;
  item->current = std::move(current);
  // Only the proposal is normalized. `current` stays as given, so the diff below can also hold
  // changes that come from normalization alone.
  item->proposed = TagNormalization::normalized(proposed);
  item->diff = TagDiff::between(item->current, item->proposed);
  item->verdict.candidate = candidate;
  item->verdict.isConfident = true;
  item->automaticProposal = item->proposed;
  item->options = {{candidate, 0.9, std::nullopt}};
  // This reads the normalized album, so it has to come after `proposed` is set. The heading facts
  // in turn need the release group chosen here.
  const auto landing =
      CandidateSelection::bestReleaseGroup(candidate.releaseGroups, item->proposed.album);
  item->headingFacts =
      AlbumHeading::facts(item->proposed.album, item->proposed.albumArtist, item->proposed.artist,
                          candidate.artists, item->proposed.compilation, landing);
  item->groupTitle = item->proposed.album.value_or("");
  return item;
}

// Collects the distinct name keys first, so a name shared by several rows is regrouped once over
// the whole list. Rows without heading facts add no key. The `false` means that the name has not
// been found unknown.
void regroupAll(const Items& items) {
  std::set<std::string> keys;
  for (const auto& item : items) {
    if (item->headingFacts) keys.insert(item->headingFacts->nameKey);
  }
  for (const auto& key : keys) AlbumRegrouping::regroup(items, key, false);
}

TEST(AlbumRegrouping, KeptOwnerPinsOnlyPinnedRowsWithASeparator) {
  auto item = std::make_shared<ReviewItem>("/a.mp3", 1);
  // The literal is split because a hex escape takes in every hex digit that follows it, and all of
  // "abba" is hex digits. Written in one piece it would not be the separator followed by the
  // owner.
  item->groupKey =
      "gold\x1F"
      "abba";
  item->status = Status::ready;
  EXPECT_EQ(AlbumRegrouping::keptOwner(*item), std::nullopt);
  for (Status pinned : {Status::applied, Status::skipped}) {
    item->status = pinned;
    EXPECT_EQ(AlbumRegrouping::keptOwner(*item), "abba");
  }
  item->status = Status::ready;
  // Consolidation pins a row just as applying or skipping does, even while its status is still
  // ready.
  item->consolidated = true;
  EXPECT_EQ(AlbumRegrouping::keptOwner(*item), "abba");
  // The row is still consolidated, but a key without the separator has no owner part to keep.
  item->groupKey = "gold";
  EXPECT_EQ(AlbumRegrouping::keptOwner(*item), std::nullopt);
}

TEST(AlbumRegrouping, TwoArtistsAlbumsOfOneNameBecomeTwoGroupsAndAnAppliedRowStays) {
  const Candidate a1 =
      test::song("a1", "One", "Nordlys", 200, {test::group("rg-n", "Greatest Hits")});
  const Candidate b1 =
      test::song("b1", "Two", "Kestrel", 200, {test::group("rg-k", "Greatest Hits")});
  const TagSet n = tags("One", "Nordlys", "Greatest Hits", "Nordlys");
  const TagSet k = tags("Two", "Kestrel", "Greatest Hits", "Kestrel");
  // Rows 1 and 3 carry the same tags and candidate, with the other artist's row between them, so
  // the grouping cannot rest on neighbouring rows.
  Items items = {row(1, n, n, a1), row(2, k, k, b1), row(3, n, n, a1)};
  regroupAll(items);
  EXPECT_EQ(items[0]->groupKey, items[2]->groupKey);
  EXPECT_NE(items[0]->groupKey, items[1]->groupKey);
  // "greatest hits" is 13 characters and the separator is the 14th, so this checks the name part
  // without fixing how the owner is spelled.
  EXPECT_EQ(items[0]->groupKey->substr(0, 14), "greatest hits\x1F");

  // The applied row keeps its owner whatever the facts now say.
  const std::string before = *items[1]->groupKey;
  items[1]->status = Status::applied;
  // With these facts a ready row would join the first row's group, so only the applied status can
  // hold the old key.
  items[1]->headingFacts = items[0]->headingFacts;
  regroupAll(items);
  EXPECT_EQ(*items[1]->groupKey, before);
}

TEST(AlbumRegrouping, AnUnknownNamePutsUntiedRowsIntoOneGroup) {
  // The release groups are titled "Tapes" and "Reels" while both rows propose "Basement Demos", so
  // neither release group ties the rows to that album name.
  const Candidate p = test::song("p", "Cellar", "Pell", 200, {test::group("rg-p", "Tapes")});
  const Candidate q = test::song("q", "Attic", "Quarry", 200, {test::group("rg-q", "Reels")});
  const TagSet pt = tags("Cellar", "Pell", "Basement Demos", "Pell");
  const TagSet qt = tags("Attic", "Quarry", "Basement Demos", "Quarry");
  Items items = {row(1, pt, pt, p), row(2, qt, qt, q)};
  auto split = AlbumRegrouping::regroup(items, "basement demos", false);
  EXPECT_NE(split.owners[0], split.owners[1]);
  EXPECT_NE(items[0]->groupKey, items[1]->groupKey);
  // The same rows are regrouped with the name now marked unknown. Both are ready and not
  // consolidated, so no kept owner stops their keys from being replaced.
  AlbumRegrouping::regroup(items, "basement demos", true);
  EXPECT_EQ(items[0]->groupKey, items[1]->groupKey);
}

class MisfiledFix : public ::testing::Test {
 protected:
  // Both songs are by one performer and belong to one release group, yet they carry a
  // various-artists name, spelled in two ways, and the compilation flag. The tags serve as both
  // current and proposed, so the rows start with the wrong values on each side.
  MisfiledFix() {
    const Candidate c1 =
        test::song("m1", "Quay", "Marlow", 200, {test::group("rg-m", "Harbour Lights")});
    const Candidate c2 =
        test::song("m2", "Gull", "Marlow", 200, {test::group("rg-m", "Harbour Lights")});
    TagSet va1 = tags("Quay", "Marlow", "Harbour Lights", "Various Artists");
    va1.compilation = true;
    TagSet va2 = tags("Gull", "Marlow", "Harbour Lights", "VA");
    va2.compilation = true;
    items = {row(1, va1, va1, c1), row(2, va2, va2, c2)};
  }
  Items items;
};

TEST_F(MisfiledFix, StagesTheArtistWithoutTheFlagAndCountsTheRows) {
  int settled = 0;
  EXPECT_EQ(MisfiledAlbumArtists::stage(items, [&](ReviewItem&) { ++settled; }), 2u);
  EXPECT_EQ(settled, 2);
  for (const auto& item : items) {
    EXPECT_EQ(item->proposed.albumArtist, "Marlow");
    // The flag is removed rather than set to false, so the proposal carries no compilation value
    // at all.
    EXPECT_EQ(item->proposed.compilation, std::nullopt);
    EXPECT_TRUE(item->consolidated);
    EXPECT_TRUE(item->albumArtistFixStaged);
    EXPECT_TRUE(item->diff.contains(TagDiff::Field::albumArtist));
  }
  // Staged already: nothing more to stage.
  EXPECT_EQ(MisfiledAlbumArtists::stage(items, nullptr), 0u);
  // The staged rows wait for Apply until applied or changed otherwise.
  EXPECT_EQ(MisfiledAlbumArtists::waitingCount(items), 2u);
  // The staged mark is still set on this row. Its applied status alone takes it out of the count.
  items[0]->status = Status::applied;
  EXPECT_EQ(MisfiledAlbumArtists::waitingCount(items), 1u);
  items[1]->albumArtistFixStaged = false;  // as a pick or an edit leaves it
  EXPECT_EQ(MisfiledAlbumArtists::waitingCount(items), 0u);
  EXPECT_EQ(MisfiledAlbumArtists::flaggedLine(1),
            "Flagged 1 misfiled album-artist track (Various Artists / VA) - review, then Apply.");
  EXPECT_EQ(MisfiledAlbumArtists::flaggedLine(2),
            "Flagged 2 misfiled album-artist tracks (Various Artists / VA) - review, then Apply.");
}

TEST_F(MisfiledFix, RowsAlreadyRightAreLeftButAStrayFlagIsStagedAgain) {
  // This row is right in both its current and its proposed tags, so there is nothing to stage for
  // it.
  items[0]->current.albumArtist = "Marlow";
  items[0]->current.compilation.reset();
  items[0]->proposed = items[0]->current;
  // A correct artist is not enough: the compilation flag left in the proposal makes this the one
  // row counted below.
  items[1]->proposed.albumArtist = "Marlow";  // the flag is still proposed
  EXPECT_EQ(MisfiledAlbumArtists::stage(items, nullptr), 1u);
  EXPECT_FALSE(items[0]->albumArtistFixStaged);
  EXPECT_EQ(items[1]->proposed.compilation, std::nullopt);
}

TEST_F(MisfiledFix, ARowThatIsNotReadyGetsTheAnswerOfItsGroup) {
  items[1]->status = Status::pending;
  // Only the first row is ready now, and the pending row still gets the name of the group they
  // share.
  EXPECT_EQ(MisfiledAlbumArtists::nameFor(items, *items[1]), "Marlow");
  auto alone = std::make_shared<ReviewItem>("/x.mp3", 9);
  EXPECT_NE(MisfiledAlbumArtists::fixGroupKey(*alone),
            MisfiledAlbumArtists::fixGroupKey(*items[0]));
}

// Two rows of one artist's two-disc album and, under the same album name,
// another artist's album.
class Consolidation : public ::testing::Test {
 protected:
  // Only the first row states a disc total; the second has just its disc number, so staging has a
  // gap to fill. The rows must be regrouped before `key` is read, because `row` sets no group key.
  Consolidation() {
    const Candidate n1 =
        test::song("n1", "One", "Nordlys", 200, {test::group("rg-n", "Greatest Hits")});
    const Candidate n2 =
        test::song("n2", "Two", "Nordlys", 200, {test::group("rg-n", "Greatest Hits")});
    TagSet first = tags("One", "Nordlys", "Greatest Hits", "Nordlys");
    first.discNumber = 1;
    first.discTotal = 2;
    first.trackNumber = 3;
    TagSet second = tags("Two", "Nordlys", "Greatest Hits", "Nordlys");
    second.discNumber = 2;
    second.trackNumber = 5;
    items = {row(1, first, first, n1), row(2, second, second, n2)};
    regroupAll(items);
    key = *items[0]->groupKey;
  }
  Items items;
  std::string key;
};

TEST_F(Consolidation, PlanTakesTheReadyRowsAndTheLargestDisc) {
  const auto plan = AlbumConsolidation::plan(items, key, nullptr);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->targets, (std::vector<int>{1, 2}));
  // The first row's stated total and the second row's disc number both come to 2.
  EXPECT_EQ(plan->groupDiscTotal, 2);
  EXPECT_FALSE(plan->decision.isCompilation);
  EXPECT_EQ(plan->title, "Greatest Hits");
  EXPECT_EQ(AlbumConsolidation::changesByKey(items, nullptr),
            (std::map<std::string, bool>{{key, true}}));

  // Both rows count as staged, although the first already proposed a total of 2.
  EXPECT_EQ(AlbumConsolidation::stage(items, key, *plan, nullptr), 2u);
  for (const auto& item : items) {
    EXPECT_EQ(item->proposed.discTotal, 2);
    EXPECT_TRUE(item->consolidated);
  }
  // A group with nothing left to change stays in the map with `false`; it is not dropped.
  EXPECT_EQ(AlbumConsolidation::changesByKey(items, nullptr),
            (std::map<std::string, bool>{{key, false}}));
}

TEST_F(Consolidation, RowsThatAreNotReadyAreNeitherCountedNorTouched) {
  // One ready row remains, which is too few for a plan here, and the group is missing from the map
  // instead of being listed as `false`.
  items[1]->status = Status::applied;
  EXPECT_FALSE(AlbumConsolidation::plan(items, key, nullptr));
  EXPECT_TRUE(AlbumConsolidation::changesByKey(items, nullptr).empty());
}

TEST_F(Consolidation, AnotherAlbumOfTheSameNameNeverLendsItsNumbers) {
  // The second row was picked over to the other artist's "Greatest Hits"
  // after it was grouped: disc 3 of 3 of that album.
  ReviewItem& moved = *items[1];
  const Candidate other =
      test::song("k2", "Two", "Kestrel", 200, {test::group("rg-k", "Greatest Hits")});
  moved.options.push_back({other, 0.5, std::nullopt});
  // The pick now points at the second option while the first still holds the original candidate.
  // No regrouping follows, so the row keeps the group key it had.
  moved.pickedIndex = 1;
  moved.proposed = tags("Two", "Kestrel", "Greatest Hits", "Kestrel");
  moved.proposed.discNumber = 3;
  moved.proposed.discTotal = 3;
  moved.proposed.trackNumber = 9;

  const auto plan = AlbumConsolidation::plan(items, key, nullptr);
  ASSERT_TRUE(plan);
  // The moved row's total of 3 belongs to the other album. Had it been counted, the group would
  // have become 3 discs.
  EXPECT_EQ(plan->groupDiscTotal, 2);
  AlbumConsolidation::stage(items, key, *plan, nullptr);
  EXPECT_EQ(items[0]->proposed.discTotal, 2);
  // Staging brings back disc 2 and track 5, which the row's current tags and automatic proposal
  // still hold after the pick replaced the proposed 3 and 9.
  EXPECT_EQ(moved.proposed.discNumber, 2);
  EXPECT_EQ(moved.proposed.trackNumber, 5);
  EXPECT_EQ(moved.proposed.discTotal, 2);
}

TEST_F(Consolidation, AConfirmedPlanLeavesRowsThatLeftTheGroupMeanwhile) {
  const auto plan = AlbumConsolidation::plan(items, key, nullptr);
  ASSERT_TRUE(plan);
  const TagSet before = items[1]->proposed;
  // The plan was made before this change and still lists the row's id, so staging has to compare
  // the group key again and not rely on the targets alone.
  items[1]->groupKey =
      "greatest hits\x1F"
      "someone else";
  EXPECT_EQ(AlbumConsolidation::stage(items, key, *plan, nullptr), 1u);
  EXPECT_EQ(items[1]->proposed, before);
  EXPECT_FALSE(items[1]->consolidated);
}

}  // namespace
}  // namespace orv
