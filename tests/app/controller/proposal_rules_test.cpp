// The proposal for a picked match, the compilation override and the settling
// of a proposal (store genre, typed values, difference).

#include "controller/proposal_rules.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Builds an album group whose type is its first secondary type, or "Album" when it has none. The
// default date lets a test ignore age unless the choice between groups depends on it.
ReleaseGroupRef group(std::string id, std::string title, std::vector<std::string> secondary = {},
                      bool various = false, std::string date = "2001-01-01") {
  ReleaseGroupRef g;
  g.id = std::move(id);
  g.title = title;
  g.primaryType = "Album";
  // Must read secondary before the next line moves it away; afterwards its contents can't be
  // relied on.
  g.type = secondary.empty() ? "Album" : secondary.front();
  g.secondaryTypes = std::move(secondary);
  g.firstReleaseDate = date;
  if (various) g.isVariousArtists = true;
  return g;
}

// Gives a candidate whose one release group is also its chosen group. The title is capitalised
// unlike the one in file(), so a test can tell a looked-up value from the file's own.
Candidate onGroup(const ReleaseGroupRef& g, std::string credit, std::vector<std::string> artists) {
  Candidate c;
  c.recordingID = "rec-1";
  c.title = "Summer Rain";
  c.artistCredit = std::move(credit);
  c.artists = std::move(artists);
  c.releaseGroups = {g};
  c.releaseGroupID = g.id;
  c.releaseGroupTitle = g.title;
  return c;
}

// The tags a file starts with: no genre, no compilation mark, and an album artist only when the
// test passes one.
TagSet file(std::optional<std::string> albumArtist = std::nullopt) {
  TagSet t;
  t.title = "summer rain";
  t.artist = "Ana Lind";
  t.album = "Old Album";
  t.albumArtist = std::move(albumArtist);
  return t;
}

// The compilation mark and the album artist are decided together: both are set or both stay unset.
// For the credit "Ana Lind & Bo Ek" the album artist is "Ana Lind", the first entry of the artists
// list, not the joined credit.
TEST(ProposalRulesTest, CompilationDecisionFollowsTheChosenGroupAndCredit) {
  const ReleaseGroupRef vaHits = group("g-va", "Summer Hits", {"Compilation"}, true);
  const ReleaseGroupRef plainComp = group("g-comp", "Best Of Summer", {"Compilation"});
  struct Case {
    const char* what;
    Candidate candidate;
    TagSet current;
    std::optional<bool> compilation;
    std::optional<std::string> albumArtist;
  };
  const Case cases[] = {
      {"various credit on a various-artists compilation",
       onGroup(vaHits, "Various Artists", {"Various Artists"}), file(), true,
       std::string("Various Artists")},
      {"one artist's credit, the file's own album artist kept",
       onGroup(vaHits, "Ana Lind", {"Ana Lind"}), file("Ana Lind"), true, std::string("Ana Lind")},
      {"no album artist in the file: the first credited artist",
       onGroup(vaHits, "Ana Lind & Bo Ek", {"Ana Lind", "Bo Ek"}), file(), true,
       std::string("Ana Lind")},
      {"a compilation group without the various flag and a plain credit",
       onGroup(plainComp, "Ana Lind", {"Ana Lind"}), file(), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The nullopt means the user has given no mark, so the group and the credit decide alone.
    const TagSet tags = ProposalRules::proposedTags(c.current, std::nullopt, c.candidate, false);
    EXPECT_EQ(tags.compilation, c.compilation) << c.what;
    EXPECT_EQ(tags.albumArtist, c.albumArtist) << c.what;
    // The file says "Old Album", yet the title of the chosen group is proposed in each case.
    EXPECT_EQ(tags.album, c.candidate.releaseGroupTitle) << c.what;
  }
}

TEST(ProposalRulesTest, StudioForcedIgnoresTheFilesAlbumWhenChoosingTheGroup) {
  // Two compilations: by the default rule the earlier one, which is not a
  // various-artists album; the file's album names the later one, which is.
  const ReleaseGroupRef winter =
      group("g-winter", "Winter Hits", {"Compilation"}, false, "2001-01-01");
  const ReleaseGroupRef summer = group("g-va", "Summer Hits", {"Compilation"}, true, "2003-01-01");
  // The candidate still names the winter group as its chosen one after the list is widened. The
  // two calls below differ just in the last argument: with false the file's "Summer Hits" leads to
  // the various-artists group and a mark of true, with true the choice stays on winter and no mark
  // is proposed.
  Candidate c = onGroup(winter, "Ana Lind", {"Ana Lind"});
  c.releaseGroups = {winter, summer};
  TagSet current = file();
  current.album = "Summer Hits";

  EXPECT_EQ(ProposalRules::proposedTags(current, std::nullopt, c, false).compilation, true);
  EXPECT_EQ(ProposalRules::proposedTags(current, std::nullopt, c, true).compilation, std::nullopt);
}

// The group and credit would give a mark of true by themselves, as the table above shows. A user's
// false therefore has to remove both the mark and the album artist, and is not the same as
// nullopt, which means no opinion.
TEST(ProposalRulesTest, CompilationOverrideIsTheUsersMark) {
  const Candidate c = onGroup(group("g-va", "Summer Hits", {"Compilation"}, true),
                              "Ana Lind & Bo Ek", {"Ana Lind", "Bo Ek"});
  const TagSet off = ProposalRules::proposedTags(file(), false, c, false);
  EXPECT_EQ(off.compilation, std::nullopt);
  EXPECT_EQ(off.albumArtist, std::nullopt);

  const TagSet on = ProposalRules::proposedTags(file(), true, c, false);
  EXPECT_EQ(on.compilation, true);
  EXPECT_EQ(on.albumArtist, "Ana Lind");

  // Over a built proposal: the file's own album artist is not replaced by a
  // blank decision, and turning the mark off never writes false.
  TagSet built = file("Someone Else");
  built.compilation = true;
  EXPECT_EQ(
      ProposalRules::withCompilationOverride(built, true, c, file("Someone Else")).albumArtist,
      "Someone Else");
  EXPECT_EQ(ProposalRules::withCompilationOverride(built, false, c, file()).compilation,
            std::nullopt);
  // Without a user's mark the built proposal comes back unchanged, including its compilation value
  // of true.
  EXPECT_EQ(ProposalRules::withCompilationOverride(built, std::nullopt, c, file()), built);
}

// Store genres are found by album: the key is "lanterns" while the proposal says "Lanterns", so
// the lookup does not depend on the case of the letters.
TEST(ProposalRulesTest, SettlingFillsStoreGenreOnlyForFilesWithoutOne) {
  TagSet proposal = file();
  proposal.title = "Summer Rain";
  proposal.album = "Lanterns";
  const std::map<std::string, std::string> pop = {{"lanterns", "Pop"}};
  struct Case {
    const char* what;
    std::optional<std::string> fileGenre;
    std::map<std::string, std::string> known;
    std::optional<std::string> genre;
  };
  const Case cases[] = {
      {"the file's own genre stays", "Rock", pop, "Rock"},
      {"a file without a genre takes the store's", std::nullopt, pop, "Pop"},
      {"no store genre known: none", std::nullopt, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    TagSet current = file();
    current.genre = c.fileGenre;
    TagSet p = proposal;
    // The proposal carries the file's genre along, as one built from the file's tags would, so the
    // first case has "Rock" on both sides.
    p.genre = c.fileGenre;
    const auto out = ProposalRules::settled(p, current, c.known, std::nullopt);
    EXPECT_EQ(out.proposed.genre, c.genre) << c.what;
    // Compares against a difference taken from the settled tags, which fails if the difference
    // were computed before the genre was filled in.
    EXPECT_EQ(out.diff, TagDiff::between(current, out.proposed)) << c.what;
  }
}

// Values come in layers: the store offers "Pop" for this album, but the typed "Folk" wins, and the
// typed title replaces the looked-up one. The album was not typed, so "Lanterns" stays.
TEST(ProposalRulesTest, TypedValuesWinOverLookedUpValues) {
  TagSet proposal = file();
  proposal.title = "Summer Rain";
  proposal.album = "Lanterns";
  TagEdits edits;
  edits.title = "Summer Rain (My Cut)";
  edits.genre = "Folk";
  const auto out =
      ProposalRules::settled(proposal, file(), {{"lanterns", "Pop"}}, std::optional(edits));
  EXPECT_EQ(out.proposed.title, "Summer Rain (My Cut)");
  EXPECT_EQ(out.proposed.genre, "Folk");
  EXPECT_EQ(out.proposed.album, "Lanterns");
  EXPECT_TRUE(out.diff.contains(TagDiff::Field::title));
  EXPECT_TRUE(out.diff.contains(TagDiff::Field::genre));

  // A typed value equal to the file's own makes no difference.
  TagEdits same;
  // The proposal holds "Summer Rain", but the typed text replaces it before the difference is
  // taken, which leaves the file and the outcome with the same title.
  same.title = "summer rain";
  EXPECT_FALSE(ProposalRules::settled(proposal, file(), {}, std::optional(same))
                   .diff.contains(TagDiff::Field::title));
}

}  // namespace
}  // namespace orv
