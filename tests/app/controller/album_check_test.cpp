/*
 * Tests the single steps of an album check on option lists built in memory, without running a
 * pass. The steps follow on from one another: decide whether a row needs checking, form the
 * question from its top match and file tags, look albums up, and merge what was found into the
 * options. Each test calls AlbumCheck directly and inspects the returned value. Only the look-up
 * test involves a database, a scripted one whose calls can be made to fail.
 */
#include "controller/album_check.h"

#include <gtest/gtest.h>

#include "testlib/candidate_records.h"
#include "testlib/scripted_music_database.h"
#include "web/network_reach.h"

namespace orv {
namespace {

using test::group;
using test::song;

// One option on one release group, so that group alone decides what needsCheck answers.
std::vector<CandidateSelection::ScoredCandidate> onlyOn(ReleaseGroupRef g) {
  return {{song("rec-1", "Waterloo", "ABBA", 170.0, {std::move(g)}), 0.9, std::nullopt}};
}

TEST(AlbumCheck, OnlyARowWhoseTopMatchIsNoPlainStudioAlbumIsChecked) {
  // Starts from a plain studio album and lets the case change one flag, so a differing result has
  // a single cause.
  auto flagged = [](auto set) {
    ReleaseGroupRef g = group("rg", "Waterloo");
    set(g);
    return g;
  };
  struct Case {
    const char* what;
    std::vector<CandidateSelection::ScoredCandidate> options;
    bool checked;
  };
  // The first rows need no check: the kind is compared without regard to case, an absent
  // various-artists flag counts as false, and an empty list has no top match to doubt. In the rest
  // one departure is enough, and a missing kind or release group counts as one.
  const std::vector<Case> cases = {
      {"plain album", onlyOn(group("rg", "Waterloo")), false},
      {"album in lower case", onlyOn(group("rg", "Waterloo", "album")), false},
      {"various artists flag absent",
       onlyOn(flagged([](ReleaseGroupRef& g) { g.isVariousArtists.reset(); })), false},
      {"various artists flag false",
       onlyOn(flagged([](ReleaseGroupRef& g) { g.isVariousArtists = false; })), false},
      {"no options", {}, false},
      {"compilation", onlyOn(group("rg", "Gold", "Album", {"Compilation"})), true},
      {"single", onlyOn(group("rg", "Waterloo", "Single")), true},
      {"no kind", onlyOn(group("rg", "Waterloo", std::nullopt)), true},
      {"no release group", {{song("rec-1", "Waterloo", "ABBA"), 0.9, std::nullopt}}, true},
      {"bootleg", onlyOn(flagged([](ReleaseGroupRef& g) { g.isBootleg = true; })), true},
      {"later edition only",
       onlyOn(flagged([](ReleaseGroupRef& g) { g.isLaterEditionOnly = true; })), true},
      {"various artists", onlyOn(flagged([](ReleaseGroupRef& g) { g.isVariousArtists = true; })),
       true},
      {"another artist's",
       onlyOn(flagged([](ReleaseGroupRef& g) { g.isCreditedToOtherArtist = true; })), true},
      {"late album", onlyOn(flagged([](ReleaseGroupRef& g) { g.isLateAlbum = true; })), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlbumCheck::needsCheck(c.options, TagSet{}), c.checked) << c.what;
  }
}

TEST(AlbumCheck, TheQuestionTakesTheMatchFirstAndTheFileSecond) {
  TagSet current;
  current.title = "Waterloo (file)";
  current.artist = "Abba (file)";
  // Both sources have a title and an artist here, so the result shows which one wins.
  auto q = AlbumCheck::question(onlyOn(group("rg", "Gold")), current);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->title, "Waterloo");
  EXPECT_EQ(q->artist, "ABBA");

  auto fromFile =
      AlbumCheck::question({{song("rec-1", std::nullopt, std::nullopt), 0.9, {}}}, current);
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(fromFile->title, "Waterloo (file)");
  EXPECT_EQ(fromFile->artist, "Abba (file)");

  // The artist alone is not enough: with no title in the match or the file there is no question.
  EXPECT_FALSE(AlbumCheck::question({{song("rec-1", std::nullopt, "ABBA"), 0.9, {}}}, TagSet{}));
}

TEST(AlbumCheck, FoundAlbumsAreAppendedOnceAndNeverRepeatAnOfferedOrKeptAlbum) {
  auto options = onlyOn(group("rg-gold", "Gold", "Album", {"Compilation"}));
  options[0].candidate.releaseGroupTitle = "Gold";  // resolved to its album
  const AlbumRef studio{"rg-waterloo", "Waterloo", "ABBA", true, false, "1974-03-04"};
  const AlbumRef gold{"rg-gold", "Gold", "ABBA", false, true, "1992"};
  const AlbumRef kept{"rg-arrival", "Arrival", "ABBA", true, false, "1976"};

  // Of the three found albums, "Gold" is already offered and "Arrival" is the kept album, so only
  // "Waterloo" is added: 1 + 1 = 2 options, with the old one still first.
  auto merged =
      AlbumCheck::withFoundAlbums(options, {studio, gold, kept}, "Waterloo", "ABBA", "Arrival");
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->size(), 2u);
  EXPECT_EQ((*merged)[0], options[0]);
  EXPECT_EQ((*merged)[1].candidate.releaseGroupTitle, "Waterloo");

  // When nothing new is left, the result is empty rather than an unchanged list, so a caller can
  // tell that the row needs no update.
  EXPECT_FALSE(AlbumCheck::withFoundAlbums(options, {gold}, "Waterloo", "ABBA", std::nullopt));
  EXPECT_FALSE(AlbumCheck::withFoundAlbums(options, {}, "Waterloo", "ABBA", std::nullopt));
}

TEST(AlbumCheck, ALookUpWithoutBrowserAsksNothingAndAFailingOneReportsItsFailure) {
  const AlbumCheck::Question q{"Waterloo", "ABBA", {}};
  // A missing browser is not a failure: the answer is empty and carries no error.
  const AlbumCheck::Answer none = AlbumCheck::lookUp(q, nullptr);
  EXPECT_TRUE(none.albums.empty());
  EXPECT_FALSE(none.failure);

  test::ScriptedMusicDatabase db;
  // The test sets up no reach record itself, so the failure can only arrive if lookUp makes one
  // current around its database calls and reads it afterwards.
  db.onCall = [](const std::string&) {
    if (auto record = NetworkReach::current()) {
      record->noteFailure(UrlErrorCode::timedOut, NetworkReach::Service::musicDatabase);
    }
  };
  const AlbumCheck::Answer failed = AlbumCheck::lookUp(q, &db);
  EXPECT_EQ(failed.failure, UrlErrorCode::timedOut);
  EXPECT_FALSE(failed.answered);
  EXPECT_FALSE(db.calls().empty());
}

}  // namespace
}  // namespace orv
