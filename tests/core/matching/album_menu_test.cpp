// Labels, filters and the confident menu of the match choice.

#include "matching/album_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using CandidateSelection::ScoredCandidate;
using Options = std::vector<ScoredCandidate>;

ReleaseGroupRef menuAlbum(std::string id, std::string title, bool bootleg = false) {
  ReleaseGroupRef g;
  g.id = std::move(id);
  g.title = std::move(title);
  g.primaryType = "Album";
  // Set only when asked for; otherwise the field keeps its default.
  if (bootleg) g.isBootleg = true;
  return g;
}

// An option resolved to the first of its groups.
ScoredCandidate option(std::string recordingID, std::string title, std::string credit,
                       std::vector<ReleaseGroupRef> groups, double score = 0.9) {
  Candidate c;
  c.recordingID = std::move(recordingID);
  c.title = std::move(title);
  c.artistCredit = std::move(credit);
  c.releaseGroups = std::move(groups);
  // Without groups the album title and id stay unset, and the first element must not be read.
  if (!c.releaseGroups.empty()) {
    c.releaseGroupTitle = c.releaseGroups[0].title;
    c.releaseGroupID = c.releaseGroups[0].id;
  }
  // The same score is stored in the candidate and, below, in the option around it.
  c.score = score;
  // A fingerprint match is labelled with a percentage; a MusicBrainz text match would read "by
  // name" instead.
  c.matchSource = Candidate::MatchSource::fingerprint;
  return {c, score, std::nullopt};
}

// Shows a kept album in preference to the candidate's own one, and leaves out the number of
// sources.
std::vector<std::string> labels(const Options& options) {
  std::vector<std::string> out;
  for (const ScoredCandidate& o : options) {
    out.push_back(
        AlbumMenu::label(o, o.keptAlbum ? o.keptAlbum : o.candidate.releaseGroupTitle, false));
  }
  return out;
}

TEST(AlbumMenu, HeadlinesAndLabels) {
  Candidate bare;
  EXPECT_EQ(AlbumMenu::headline(bare, "Live"), "Unknown title - Unknown artist [Live]");
  EXPECT_EQ(AlbumMenu::headline(bare, "  "), "Unknown title - Unknown artist");
  Candidate video;
  // The video remark is cut from the title, and the spaces around the artist are trimmed.
  video.title = "Song (Official Video)";
  video.artistCredit = " Ann ";
  video.isVideo = true;
  EXPECT_EQ(AlbumMenu::headline(video, std::nullopt), "Song - Ann");

  // 0.875 is exactly 87.5 percent and rounds up to 88.
  ScoredCandidate o = option("r", "Song", "Ann", {}, 0.875);
  o.candidate.sources = 3;
  EXPECT_EQ(AlbumMenu::label(o, "Blue", true), "Song - Ann [Blue] · 88% · 3 sources");
  EXPECT_EQ(AlbumMenu::label(o, "Blue", false), "Song - Ann [Blue] · 88%");
  o.candidate.sources = 1;
  EXPECT_EQ(AlbumMenu::label(o, "Blue", true), "Song - Ann [Blue] · 88% · 1 source");
  // With no sources the count is left out, not shown as "0 sources".
  o.candidate.sources = 0;
  EXPECT_EQ(AlbumMenu::label(o, "Blue", true), "Song - Ann [Blue] · 88%");
  o.candidate.sources = 5;
  // A Discogs text match keeps its percentage but never shows its sources, even with five of them.
  o.candidate.matchSource = Candidate::MatchSource::discogsText;
  EXPECT_EQ(AlbumMenu::label(o, "Blue", true), "Song - Ann [Blue] · 88%");
  o.candidate.matchSource = Candidate::MatchSource::musicBrainzText;
  EXPECT_EQ(AlbumMenu::label(o, "Blue", true), "Song - Ann [Blue] · by name");
  // A kept album takes precedence over the match source: "your album" replaces "by name".
  o.keptAlbum = "Mine";
  EXPECT_EQ(AlbumMenu::label(o, "Mine", true), "Song - Ann [Mine] · your album");
  o = option("r", "Song", "Ann", {}, 0.005);
  EXPECT_EQ(AlbumMenu::label(o, std::nullopt, false), "Song - Ann · 1%");  // halves away from zero
}

TEST(AlbumMenu, BootlegsAndRepeats) {
  // A candidate without groups is not a bootleg; at least one group is needed, and all of them
  // must be bootlegs.
  EXPECT_FALSE(AlbumMenu::isBootlegOnly(Candidate{}));
  const ScoredCandidate studio = option("a", "Song", "Ann", {menuAlbum("g1", "Blue Days")});
  // Differs from the first option only in ids, case, punctuation and spacing, so it must count as
  // the same choice.
  const ScoredCandidate repeat = option("b", "SONG!", "ann", {menuAlbum("g2", "blue  days")});
  const ScoredCandidate bootleg = option("c", "Song", "Ann", {menuAlbum("g3", "Live 1999", true)});
  const ScoredCandidate mixed =
      option("d", "Song", "Ann", {menuAlbum("g4", "Live 2001", true), menuAlbum("g5", "Other")});
  EXPECT_TRUE(AlbumMenu::isBootlegOnly(bootleg.candidate));
  EXPECT_FALSE(AlbumMenu::isBootlegOnly(mixed.candidate));

  // The bootleg is dropped although it comes first, and of the two alike options the earlier one
  // stays.
  EXPECT_EQ(AlbumMenu::pickable({bootleg, studio, repeat, mixed}), (Options{studio, mixed}));
  const ScoredCandidate otherBootleg =
      option("e", "Song", "Ann", {menuAlbum("g6", "Live 2", true)});
  // When nothing but bootlegs is left they are offered after all, with the repeat removed.
  EXPECT_EQ(AlbumMenu::pickable({bootleg, bootleg, otherBootleg}),
            (Options{bootleg, otherBootleg}));
  // The confident menu has no such fallback: the same kind of list leaves it empty.
  EXPECT_EQ(AlbumMenu::confidentOptions({bootleg, otherBootleg}, "x", std::nullopt, std::nullopt,
                                        std::nullopt),
            Options{});
}

TEST(AlbumMenu, ConfidentMenus) {
  // The winner was proposed on a compilation; its studio album is offered too.
  const ReleaseGroupRef studioAlbum = menuAlbum("g1", "Blue Days");
  const ScoredCandidate winner = option("w", "Song", "Ann", {studioAlbum});
  const ScoredCandidate other = option("o", "Other Song", "Ann", {menuAlbum("g2", "Red Days")});
  // The same song on the album proposed automatically would repeat the first entry, so it is
  // missing from the expected menu.
  const ScoredCandidate winnerOnAutomatic =
      option("w2", "Song", "Ann", {menuAlbum("g3", "Greatest Hits")});
  const ScoredCandidate winnerElsewhere =
      option("w3", "Song", "Ann", {menuAlbum("g4", "Live Days")});

  Options menu = AlbumMenu::confidentOptions({winner, winnerOnAutomatic, other, winnerElsewhere},
                                             "w", "Greatest Hits", studioAlbum, std::nullopt);
  EXPECT_EQ(labels(menu),
            (std::vector<std::string>{
                "Song - Ann [Blue Days] · 90%", "Song - Ann [Blue Days] · 90%",
                "Other Song - Ann [Red Days] · 90%", "Song - Ann [Live Days] · 90%"}));
  // The first two entries are equal because the winner already sits on the studio album. The first
  // stands for the automatic proposal, whose album title is passed separately and is not written
  // into the option.
  EXPECT_EQ(menu[0], winner);
  EXPECT_EQ(menu[1], winner);

  // No studio copy when the automatic album is the studio album.
  menu = AlbumMenu::confidentOptions({winner, other}, "w", "blue days!", studioAlbum, std::nullopt);
  // "blue days!" and "Blue Days" count as one title, as case and punctuation are ignored.
  EXPECT_EQ(menu, (Options{winner, other}));

  // The file's own album, kept beside the proposal.
  menu = AlbumMenu::confidentOptions({winner, other}, "w", "Blue Days", studioAlbum, " My Mix ");
  // The size is asserted first because the lines below read the second entry.
  ASSERT_EQ(menu.size(), 3u);
  // The kept album goes only into keptAlbum, trimmed; the candidate and its score stay those of
  // the winner.
  EXPECT_EQ(menu[1].candidate, winner.candidate);
  EXPECT_EQ(menu[1].keptAlbum, "My Mix");
  EXPECT_EQ(menu[1].adjustedScore, winner.adjustedScore);
  // ... not when it reads like the automatic album or an option offers it.
  EXPECT_EQ(AlbumMenu::confidentOptions({winner, other}, "w", "Blue Days", studioAlbum, "BLUE DAYS")
                .size(),
            2u);
  EXPECT_EQ(AlbumMenu::confidentOptions({winner, other}, "w", "Blue Days", studioAlbum, "Red Days")
                .size(),
            2u);

  // A first option that is not the winner: the filtered options only.
  const ScoredCandidate bootleg = option("b", "Song", "Ann", {menuAlbum("g9", "Boot", true)});
  // Since "w" does not lead the list, neither the studio album nor "Mine" is added; the bootleg
  // and the repeated option are filtered out, leaving one entry.
  EXPECT_EQ(
      AlbumMenu::confidentOptions({other, bootleg, other}, "w", "Blue Days", studioAlbum, "Mine"),
      Options{other});
  EXPECT_EQ(AlbumMenu::confidentOptions({}, "w", std::nullopt, std::nullopt, "Mine"), Options{});
}

}  // namespace
}  // namespace orv
