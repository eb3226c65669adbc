// The copy finders: performances, the file's own (live) album, album cuts and
// wider official copies.

#include "recognition/copy_finders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testlib/candidate_records.h"

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;
using test::group;
using test::hint;
using test::song;
using Ids = std::vector<std::string>;

// Small hand-built candidates check the finders that choose copies of a song by performance date,
// album, credit or length. The candidates in a list mostly differ in one property, so a wrong
// result points at the rule that broke. Results are reduced to recording IDs and compared as
// lists, which checks the order along with the selection. Lengths are placed on and just past a
// limit, and a file length of 0 stands for an unknown one.
Ids copyIDs(const std::vector<Candidate>& copies) {
  Ids out;
  for (const Candidate& c : copies) out.push_back(c.recordingID);
  return out;
}

Candidate noted(Candidate c, std::string note) {
  c.note = std::move(note);
  return c;
}

// Dates agree as far as both are given: "1994" and "1994-06" can be the night of 1994-06-11, while
// "1994-06-12" cannot. Copy "d" has no date and drops out, yet "live", equally undated here, stays
// because it has the ID of the picked recording itself.
TEST(CopyFinders, SamePerformance) {
  const Candidate live = noted(song("live", "Song", "Ann"), "live, 1994-06-11");
  const std::vector<Candidate> copies = {
      noted(song("a", "Song", "Ann"), "live, 1994"),
      noted(song("b", "Song", "Ann"), "live, 1994-06"),
      noted(song("c", "Song", "Ann"), "live, 1994-06-12"),
      song("d", "Song", "Ann"),
      song("live", "Song", "Ann"),
  };
  EXPECT_EQ(copyIDs(R::samePerformanceCopies(copies, live)), (Ids{"a", "b", "live"}));
  // A pick without a date, whether a studio take or a bare "live", gives nothing to compare, so
  // the copies come back unfiltered.
  EXPECT_EQ(copyIDs(R::samePerformanceCopies(copies, song("studio", "Song", "Ann"))),
            copyIDs(copies));
  EXPECT_EQ(copyIDs(R::samePerformanceCopies(copies, noted(song("x", "Song", "Ann"), "live"))),
            copyIDs(copies));
  EXPECT_TRUE(R::samePerformanceCopies({}, live).empty());
}

TEST(CopyFinders, OwnLiveAlbumCopy) {
  const ShazamHint heard = hint("Song (Live)", "Ann");
  const ReleaseGroupRef liveAlbum = group("l", "Live at X", "Album", {"Live"});
  const ReleaseGroupRef liveCompilation = group("c", "Live at X", "Album", {"Live", "Compilation"});
  const auto take = [&](std::string id, double length, ReleaseGroupRef g) {
    return song(std::move(id), "Song (Live)", "Ann", length, {std::move(g)});
  };
  // Album titles match regardless of case, and the length limit of 1 s is inclusive: 201.0 passes
  // against a 200 s file, 201.01 below does not.
  EXPECT_EQ(
      R::ownLiveAlbumCopy("live at x", {take("a", 201.0, liveAlbum)}, 200, {}, heard)->recordingID,
      "a");
  EXPECT_FALSE(R::ownLiveAlbumCopy("Live at X", {take("a", 201.01, liveAlbum)}, 200, {}, heard));
  // The fourth argument is the length of the copy already picked. That one is 0.5 s from the file
  // and this one 0.7 s, so it may not replace it.
  EXPECT_FALSE(R::ownLiveAlbumCopy("Live at X", {take("a", 200.7, liveAlbum)}, 200, 200.5, heard));
  // A live compilation does not count as the file's own live album, even with a matching title and
  // the exact length.
  EXPECT_FALSE(
      R::ownLiveAlbumCopy("Live at X", {take("a", 200.0, liveCompilation)}, 200, {}, heard));
  EXPECT_FALSE(R::ownLiveAlbumCopy("Live at X", {song("s", "Song", "Ann", 200.0, {liveAlbum})}, 200,
                                   {}, heard));  // no live take
  EXPECT_FALSE(R::ownLiveAlbumCopy("!!!", {take("a", 200.0, liveAlbum)}, 200, {}, heard));
  // Steady order, then the closest: "z" is on more albums, "b" is closer.
  const Candidate z =
      song("z", "Song (Live)", "Ann", 200.5, {liveAlbum, group("o", "Other", "Album", {"Live"})});
  // Closeness outranks the number of albums: "b" is 0.2 s off and "z" 0.5 s.
  EXPECT_EQ(R::ownLiveAlbumCopy("Live at X", {take("b", 200.2, liveAlbum), z}, 200, {}, heard)
                ->recordingID,
            "b");
  // Now both are 0.5 s off, so the steady order decides and "z", on two albums, goes before "b",
  // on one.
  EXPECT_EQ(R::ownLiveAlbumCopy("Live at X", {take("b", 200.5, liveAlbum), z}, 200, {}, heard)
                ->recordingID,
            "z");
}

TEST(CopyFinders, OwnAlbumCopy) {
  ReleaseGroupRef bootleg = group("b", "Blue Days");
  bootleg.isBootleg = true;
  // "comp" has exactly the file's length but is only on a compilation, so it loses to copies 3 s
  // off. A live album is allowed here.
  const std::vector<Candidate> hits = {
      song("comp", "Song", "Ann", 200.0, {group("c", "Blue Days", "Album", {"Compilation"})}),
      song("live", "Song", "Ann", 203.0, {group("l", "Blue Days", "Album", {"Live"})}),
      song("boot", "Song", "Ann", 203.0, {bootleg}),
      song("far", "Song", "Ann", 210.0, {group("s", "Blue Days")}),
  };
  EXPECT_EQ(R::ownAlbumCopy("Blue Days", hits, 200, {})->recordingID, "live");  // first on a tie
  // The pick at 202 s is 2 s from the file, and the closest hit that qualifies is 3 s away.
  EXPECT_FALSE(R::ownAlbumCopy("Blue Days", hits, 200, 202.0));  // no hit as close as the pick
  // Without a file length there is no closeness to judge, so no copy is returned.
  EXPECT_FALSE(R::ownAlbumCopy("Blue Days", hits, 0, {}));
  EXPECT_FALSE(R::ownAlbumCopy(std::nullopt, hits, 200, {}));
  EXPECT_FALSE(R::ownAlbumCopy(" ", hits, 200, {}));
}

TEST(CopyFinders, AlbumCuts) {
  const ReleaseGroupRef plain = group("p", "Blue Days");
  const ShazamHint guestHint = hint("Song (feat. Ann)", "Bob");
  // The hint's artist is Bob, and Ann is named only in the title's "(feat. Ann)". Her copy is
  // found because the names to look for also come from the title.
  EXPECT_EQ(copyIDs(R::albumCutCopies({song("a", "Song", "Ann", 203.0, {plain})}, "Song", guestHint,
                                      200)),
            Ids{"a"});
  EXPECT_TRUE(R::albumCutCopies({song("c", "Song", "Carl", 203.0, {plain})}, "Song", guestHint, 200)
                  .empty());
  EXPECT_TRUE(R::albumCutCopies({song("a", "Song", "Ann", 203.0, {plain})}, "Song",
                                hint("Song", std::nullopt), 200)
                  .empty());  // no names to look for
  // Mix labels: a club-mix hint drops a radio mix; without a label, a remix
  // and a plain title count alike.
  const ShazamHint club = hint("Song (Club Mix)", "Ann");
  EXPECT_TRUE(
      R::albumCutCopies({song("r", "Song (Radio Mix)", "Ann", 200.0, {plain})}, "Song", club, 200)
          .empty());
  // Both have the same length and one album each, so the recording ID settles the order.
  EXPECT_EQ(copyIDs(R::albumCutCopies({song("m", "Song (Remix)", "Ann", 200.0, {plain}),
                                       song("s", "Song", "Ann", 200.0, {plain})},
                                      "Song", hint("Song", "Ann"), 200)),
            (Ids{"m", "s"}));
  // Only plain studio albums; closer to the file first, then steady order.
  EXPECT_TRUE(R::albumCutCopies({song("e", "Song", "Ann", 200.0, {group("e", "EP", "EP")})}, "Song",
                                hint("Song", "Ann"), 200)
                  .empty());
  // "a" and "b" are both 3 s off, one shorter and one longer, and fall back to ID order although
  // "b" was given first; "far" is 6 s off.
  EXPECT_EQ(copyIDs(R::albumCutCopies({song("far", "Song", "Ann", 206.0, {plain}),
                                       song("b", "Song", "Ann", 203.0, {plain}),
                                       song("a", "Song", "Ann", 197.0, {plain})},
                                      "Song", hint("Song", "Ann"), 200)),
            (Ids{"a", "b", "far"}));
}

TEST(CopyFinders, FeaturedCredit) {
  // The guest credit is read only from round or square brackets, in any case, and is trimmed. It
  // stays one string, so "Ann & Bob" still has to be split by whoever uses it.
  EXPECT_EQ(R::featuredCredit("Song (feat. Ann & Bob)"), "Ann & Bob");
  EXPECT_EQ(R::featuredCredit("Song [FT. Ann]"), "Ann");
  EXPECT_EQ(R::featuredCredit("Song (Featuring  Ann )"), "Ann");
  EXPECT_EQ(R::featuredCredit("Song - feat. Ann"), std::nullopt);
  // "feature" begins like "feat" but is not the marker, so the marker has to match as a whole
  // word.
  EXPECT_EQ(R::featuredCredit("Song (feature Ann)"), std::nullopt);
  EXPECT_EQ(R::featuredCredit(std::nullopt), std::nullopt);
}

TEST(CopyFinders, WiderOfficialCopies) {
  const ShazamHint heard = hint("Song", "Ann");
  ReleaseGroupRef bootleg = group("b", "Boot");
  bootleg.isBootleg = true;
  // With a 10 s file the limit is 14 s inclusive: 24.0 is in and 24.01 is out. A copy without
  // albums may stay, but a bootleg, a live take, another title or a missing length rules a copy
  // out.
  const std::vector<Candidate> copies = {
      song("edge", "Song", "Ann", 24.0, {group("a", "A")}),
      song("over", "Song", "Ann", 24.01, {group("a", "A")}),
      song("boot", "Song", "Ann", 10.0, {bootleg}),
      song("bare", "Song", "Ann", 12.0),
      song("live", "Song (Live)", "Ann", 10.0),
      song("other", "Other", "Ann", 10.0),
      song("skip", "Song", "Ann", 10.0),
      song("none", "Song", "Ann"),
  };
  // "bare" is 2 s off and "edge" 14 s, so closeness orders them; the steady order would put "edge"
  // first for its album.
  EXPECT_EQ(copyIDs(R::widerOfficialCopies(copies, heard, 10, {"skip"})), (Ids{"bare", "edge"}));
  EXPECT_TRUE(R::widerOfficialCopies(copies, heard, 0, {}).empty());
}

TEST(CopyFinders, SameArtist) {
  Candidate a = song("a", "Song", std::nullopt);
  Candidate b = song("b", "Song", std::nullopt);
  EXPECT_TRUE(R::sameArtist(a, b));  // no names on either side
  a.artists = {"The Band"};
  // The leading "The" does not count when artists are compared.
  b.artists = {"Band"};
  EXPECT_TRUE(R::sameArtist(a, b));
  b.artists = {"Cid", "Dora & Eve"};
  EXPECT_FALSE(R::sameArtist(a, b));
  // "Eve" is only the second half of the entry "Dora & Eve", so each entry is split into names
  // before comparing.
  a.artists = {"Eve"};
  EXPECT_TRUE(R::sameArtist(a, b));
}

}  // namespace
}  // namespace orv
