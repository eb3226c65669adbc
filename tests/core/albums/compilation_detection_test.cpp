/*
 * Checks the rules that decide whether songs belong to a compilation, and under which album
 * artist. A Decision pairs the compilation flag with an optional album artist. Recognising a
 * various-artists name comes first, because later rules turn on it: such a credit or owner is
 * refused where an album has to belong to the song's own artist. The release group tests combine
 * types, credit flags and titles, and the last ones cover the names an album can be found under
 * and the lookup among an owner's albums. Helpers build fresh groups and members, so the tests
 * share no state.
 */
#include "albums/compilation_detection.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using CompilationDetection::Decision;
using CompilationDetection::Member;

// Puts the same text in type and primaryType and sets no credit flags, so a test turns on just the
// flags it is about.
ReleaseGroupRef group(std::string title, std::string primaryType,
                      std::vector<std::string> secondaryTypes = {}) {
  ReleaseGroupRef g;
  // The id has to be built before the title is moved from; afterwards the parameter's text can no
  // longer be relied on.
  g.id = "rg-" + title;
  g.title = std::move(title);
  g.type = primaryType;
  g.primaryType = std::move(primaryType);
  g.secondaryTypes = std::move(secondaryTypes);
  return g;
}

// Meets both conditions of a various-artists compilation: the Compilation secondary type and the
// various flag.
ReleaseGroupRef variousCompilation(std::string title) {
  ReleaseGroupRef g = group(std::move(title), "Album", {"Compilation"});
  g.isVariousArtists = true;
  return g;
}

Member member(std::vector<std::string> artists, std::optional<ReleaseGroupRef> chosen = {}) {
  Member m;
  m.artists = std::move(artists);
  // Reads the member's list because the parameter has been moved from, and skips an empty list, on
  // which front() is undefined.
  if (!m.artists.empty()) m.artistCredit = m.artists.front();
  m.chosenReleaseGroup = std::move(chosen);
  return m;
}

TEST(CompilationDetection, RecognisesTheWaysOfWritingVariousArtists) {
  // These must match despite case, dots, repeated inner spaces and surrounding whitespace. The
  // Greek entry is in accented capitals, so folding has to work beyond ASCII.
  const std::optional<std::string> yes[] = {"Various Artists",
                                            "VA",
                                            "V.A.",
                                            "Various Artist",
                                            "Varios Artistas",
                                            "AA.VV.",
                                            "Verschiedene Künstler",
                                            "  various   ARTISTS ",
                                            "Verschiedene Interpret:innen",
                                            "群星",
                                            "Различные исполнители",
                                            "ΔΙΆΦΟΡΟΙ ΚΑΛΛΙΤΈΧΝΕΣ",
                                            " 여러 아티스트\n",
                                            "Różni Wykonawcy"};
  for (const auto& name : yes)
    EXPECT_TRUE(CompilationDetection::isVariousArtistsName(name)) << *name;

  // The whole name has to match: "Various" alone is too little, and a known name inside a longer
  // one, as in "The Various Artists Band", does not count. Absent and blank names are valid input
  // and give false.
  const std::optional<std::string> no[] = {std::nullopt, "",          "  \n",
                                           "Various",    "Nova Lark", "The Various Artists Band",
                                           "群星 Live",  "V"};
  for (const auto& name : no) {
    EXPECT_FALSE(CompilationDetection::isVariousArtistsName(name)) << name.value_or("(absent)");
  }
  // Pins the table sizes, so adding or removing a key or name means changing these counts too.
  EXPECT_EQ(CompilationDetection::variousArtistsKeys().size(), 36u);
  EXPECT_EQ(CompilationDetection::variousArtistsNames().size(), 17u);
}

TEST(CompilationDetection, DecidesForAnAlbumGroup) {
  const std::string va(CompilationDetection::kVariousArtists);
  struct Case {
    const char* name;
    std::vector<Member> members;
    Decision expected;
  };
  // Built by hand because member() sets a credit only together with an artist list.
  Member creditOnly;
  creditOnly.artistCredit = "Kit Ember";
  // Different artists make a compilation under the common various name. Guests are cut before
  // comparing, so "NOVA LARK feat. Kit Ember" is still Nova Lark and that pair is no compilation.
  // A single artist gets a positive decision when a member's chosen group is a various-artists
  // compilation, and it then carries that artist's own name, trimmed.
  const Case cases[] = {
      {"no members", {}, {false, std::nullopt}},
      {"two artists", {member({"Nova Lark"}), member({"Kit Ember"})}, {true, va}},
      {"artists spelled alike are one artist",
       {member({"Nova Lark"}), member({"NOVA LARK feat. Kit Ember"})},
       {false, std::nullopt}},
      {"credited to Various Artists", {member({"Various Artists"}), member({"VA"})}, {true, va}},
      {"one artist on an own album", {member({"Nova Lark"}), member({"Nova Lark"})}, {false, {}}},
      {"one artist on a various-artists compilation",
       {member({"Nova Lark"}), member({" Nova Lark "}, variousCompilation("Summer"))},
       {true, "Nova Lark"}},
      {"various-artists group without the compilation type",
       {member({"Nova Lark"},
               [] {
                 // Has the various flag but not the Compilation type, and the flag alone must not
                 // turn a single artist's song into a compilation.
                 ReleaseGroupRef g = group("Summer", "Album");
                 g.isVariousArtists = true;
                 return g;
               }())},
       {false, std::nullopt}},
      {"the credit stands in for an empty artist list",
       {creditOnly, member({"Nova Lark"})},
       {true, va}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompilationDetection::decideForGroup(c.members), c.expected) << c.name;
  }
}

TEST(CompilationDetection, ForcedCompilationKeepsAPresentAlbumArtist) {
  // The arguments are the song's credit, its artists and the present album artist. A
  // various-artists credit wins even over a present name, here "X".
  EXPECT_EQ(CompilationDetection::forcedCompilation("Various Artists", {"Various Artists"}, "X"),
            (Decision{true, "Various Artists"}));
  // A present album artist is kept by returning the flag without a name.
  EXPECT_EQ(CompilationDetection::forcedCompilation("Nova Lark", {"Nova Lark"}, "Kit Ember"),
            (Decision{true, std::nullopt}));
  // A blank album artist counts as none, so the first listed artist is used, trimmed, and not the
  // joint credit.
  EXPECT_EQ(CompilationDetection::forcedCompilation("Nova Lark & Kit Ember",
                                                    {" Nova Lark ", "Kit Ember"}, "  "),
            (Decision{true, "Nova Lark"}));
  // With no artist list either, the credit itself is the last resort.
  EXPECT_EQ(CompilationDetection::forcedCompilation(" Nova Lark ", {}, std::nullopt),
            (Decision{true, "Nova Lark"}));
}

TEST(CompilationDetection, ReleaseGroupTests) {
  // The compilation type stands second and in capitals, so neither position nor case matters.
  ReleaseGroupRef bestOf = group("Hits", "Album", {"Live", "COMPILATION"});
  bestOf.isCreditedToSongArtist = true;
  EXPECT_TRUE(CompilationDetection::isCompilationReleaseGroup(bestOf));
  EXPECT_FALSE(CompilationDetection::isVariousArtistsCompilation(bestOf));
  EXPECT_TRUE(CompilationDetection::isOwnArtistBestOf(bestOf));
  // This copy and the next change one field of the best-of, showing that a bootleg mark or a
  // missing artist credit alone rules it out.
  ReleaseGroupRef bootleg = bestOf;
  bootleg.isBootleg = true;
  EXPECT_FALSE(CompilationDetection::isOwnArtistBestOf(bootleg));
  ReleaseGroupRef notCredited = bestOf;
  notCredited.isCreditedToSongArtist = false;
  EXPECT_FALSE(CompilationDetection::isOwnArtistBestOf(notCredited));
  EXPECT_TRUE(CompilationDetection::isVariousArtistsCompilation(variousCompilation("Summer")));
  EXPECT_FALSE(CompilationDetection::isCompilationReleaseGroup(std::nullopt));
  EXPECT_FALSE(CompilationDetection::isCompilationReleaseGroup(group("Skylines", "Album")));
}

TEST(CompilationDetection, ClearsTheFileMarkOnlyOnTheArtistsOwnAlbumOfThatTitle) {
  ReleaseGroupRef bestOf = group("greatest hits", "Album", {"Compilation"});
  bestOf.isCreditedToSongArtist = true;
  // Carries no credit flags, yet the table expects true for it: a positive credit to the song's
  // artist is not required, but a mark for another artist or various artists refuses.
  ReleaseGroupRef studio = group("Skylines", "Album");
  ReleaseGroupRef soundtrack = group("Skylines", "Album", {"Soundtrack"});
  ReleaseGroupRef ep = group("Skylines", "EP");
  ReleaseGroupRef single = group("Skylines", "Single");
  ReleaseGroupRef live = group("Skylines", "Album", {"Live"});
  // The variants from here on copy the studio album and change one field, so a false result can be
  // put down to that field.
  ReleaseGroupRef otherArtist = studio;
  otherArtist.isCreditedToOtherArtist = true;
  ReleaseGroupRef various = studio;
  various.isVariousArtists = true;
  ReleaseGroupRef untitled = studio;
  untitled.title.reset();

  struct Case {
    const char* name;
    std::optional<std::string> landing;
    std::optional<ReleaseGroupRef> chosen;
    std::optional<std::string> credit;
    bool expected;
  };
  // Titles are compared folded: "Greatest Hits!" equals "greatest hits", and a full-width S and an
  // accent do not hide "Skylines", but the extra word in "(Deluxe)" does. "!!!" has no letters
  // left to compare and meets an untitled group, to show that two empty names are no match.
  const Case cases[] = {
      {"own best-of, title differs by case and punctuation", "Greatest Hits!", bestOf, "Nova Lark",
       true},
      {"studio album, accents and width ignored", "Ｓkýlines", studio, "Nova Lark", true},
      {"soundtrack", "Skylines", soundtrack, "Nova Lark", true},
      {"own plain EP", "Skylines", ep, "Nova Lark", true},
      {"single", "Skylines", single, "Nova Lark", false},
      {"live album", "Skylines", live, "Nova Lark", false},
      {"credited to another artist", "Skylines", otherArtist, "Nova Lark", false},
      {"various-artists group", "Skylines", various, "Nova Lark", false},
      {"various-artists credit", "Skylines", studio, "various  artists", false},
      {"no group", "Skylines", std::nullopt, "Nova Lark", false},
      {"blank landing album", " ", studio, "Nova Lark", false},
      {"landing album without letters", "!!!", untitled, "Nova Lark", false},
      {"titles differ by more than punctuation", "Skylines (Deluxe)", studio, "Nova Lark", false},
      {"group without a title", "Skylines", untitled, "Nova Lark", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompilationDetection::clearsFileMark(c.landing, c.chosen, c.credit), c.expected)
        << c.name;
  }
}

TEST(CompilationDetection, LandsOnOwnArtistsAlbumWhenEveryGroupOfThatTitleIsTheArtists) {
  ReleaseGroupRef own = group("Skylines", "Album");
  own.isCreditedToSongArtist = true;
  ReleaseGroupRef ownDeluxe = group("Skylines (Deluxe)", "Album");
  ReleaseGroupRef others = group("skylines", "Album");
  ReleaseGroupRef ownButVarious = own;
  ownButVarious.isVariousArtists = true;

  // The deluxe group has another title, so its missing credit is not held against the artist.
  EXPECT_TRUE(CompilationDetection::landsOnOwnArtistsAlbum("Skylines", {own, ownDeluxe}, "Nova"));
  // One matching group without the artist's credit is enough for a refusal, even beside an own
  // one; "skylines" matches because case is ignored.
  EXPECT_FALSE(CompilationDetection::landsOnOwnArtistsAlbum("Skylines", {own, others}, "Nova"));
  EXPECT_FALSE(CompilationDetection::landsOnOwnArtistsAlbum("Skylines", {ownButVarious}, "Nova"));
  // No title matches, and having no group to judge by counts as a refusal.
  EXPECT_FALSE(CompilationDetection::landsOnOwnArtistsAlbum("Skylines", {ownDeluxe}, "Nova"));
  EXPECT_FALSE(CompilationDetection::landsOnOwnArtistsAlbum("Skylines", {own}, "Various Artists"));
  EXPECT_FALSE(CompilationDetection::landsOnOwnArtistsAlbum("  ", {own}, "Nova"));
  EXPECT_FALSE(CompilationDetection::landsOnOwnArtistsAlbum("Skylines", {}, "Nova"));
}

TEST(CompilationDetection, GroupDiscTotalTakesTheLargestDiscValue) {
  TagSet discOneOfTwo;
  discOneOfTwo.discNumber = 1;
  discOneOfTwo.discTotal = 2;
  TagSet discThree;
  discThree.discNumber = 3;
  TagSet zero;  // normalised away
  zero.discNumber = 0;
  zero.discTotal = -4;
  // The highest value may be a number or a total: disc 3 outweighs the total of 2 on the other
  // song.
  EXPECT_EQ(CompilationDetection::groupDiscTotal({{discOneOfTwo, discThree}}), 3);
  // The zero and the negative total are ignored and the untagged group adds nothing, so 2 remains.
  EXPECT_EQ(CompilationDetection::groupDiscTotal({{discOneOfTwo, zero}, {TagSet{}, TagSet{}}}), 2);
  EXPECT_EQ(CompilationDetection::groupDiscTotal({{TagSet{}, TagSet{}}}), std::nullopt);
  EXPECT_EQ(CompilationDetection::groupDiscTotal({}), std::nullopt);
}

TEST(CompilationDetection, OwnAlbumNameForms) {
  using Forms = std::vector<std::string>;
  // The forms run from the album as written, to the album without its bracketed part, to a folded
  // form without the owner's name. The last keeps the bracketed word, hence "the hits deluxe".
  EXPECT_EQ(CompilationDetection::ownAlbumNameForms("Nova Lark - The Hits (Deluxe)", "Nova Lark"),
            (Forms{"Nova Lark - The Hits (Deluxe)", "Nova Lark - The Hits", "the hits deluxe"}));
  EXPECT_EQ(CompilationDetection::ownAlbumNameForms("Skylines", "Nova Lark"), (Forms{"Skylines"}));
  // Only brackets: nothing is left to look up under.
  EXPECT_EQ(CompilationDetection::ownAlbumNameForms("(Live)", "Nova Lark"), (Forms{"(Live)"}));
  // "&" and its full-width form read as "and" on both sides.
  EXPECT_EQ(CompilationDetection::ownAlbumNameForms("Lark＆Ember Live", "Lark and Ember"),
            (Forms{"Lark＆Ember Live", "live"}));
  // An album that is only the owner's name keeps only itself.
  EXPECT_EQ(CompilationDetection::ownAlbumNameForms("Nova Lark", "Nova Lark"),
            (Forms{"Nova Lark"}));
}

TEST(CompilationDetection, KeptAlbumIsOwnArtists) {
  // Skylines is credited to Nova Lark and Summer Hits to Various Artists, with the two flags set
  // the opposite way round.
  const AlbumRef skylines{"1", "Skylines", "Nova Lark", true, false, "2001"};
  const AlbumRef summer{"2", "Summer Hits", "Various Artists", false, true, "2003"};
  const std::vector<AlbumRef> albums = {skylines, summer};
  const std::vector<std::string> novaLark = {"Nova Lark"};
  struct Case {
    const char* name;
    std::optional<std::string> album, owner;
    std::vector<std::string> songArtists;
    std::optional<std::string> credit;
    std::vector<AlbumRef> ownerAlbums;
    bool expected;
  };
  // The owner must be one of the song's artists; with an empty list the credit serves, cut at
  // "feat.", as in the second case. The album may be found under a shortened name: "Nova Lark -
  // Skylines" and "Skylines (Live)" both lead to Skylines. Finding the title is not enough, since
  // Summer Hits is found but belongs to various artists.
  const Case cases[] = {
      {"own studio album", " Skylines ", "Nova Lark", novaLark, "Nova Lark", albums, true},
      {"found under the title without the artist's name",
       "Nova Lark - Skylines",
       "Nova Lark",
       {},
       "Nova Lark feat. Kit Ember",
       albums,
       true},
      {"found without the bracketed part",
       "Skylines (Live)",
       "Nova Lark",
       novaLark,
       {},
       albums,
       true},
      {"the only matching album is credited to various artists", "Summer Hits", "Nova Lark",
       novaLark, "Nova Lark", albums, false},
      {"the owner is not one of the song's artists",
       "Skylines",
       "Nova Lark",
       {"Kit Ember"},
       "Kit Ember",
       albums,
       false},
      {"a various-artists owner",
       "Skylines",
       "Various Artists",
       {"Various Artists"},
       "Various Artists",
       albums,
       false},
      {"blank album", "  ", "Nova Lark", novaLark, "Nova Lark", albums, false},
      {"no owner", "Skylines", std::nullopt, novaLark, "Nova Lark", albums, false},
      {"no album of that name", "Moonrise", "Nova Lark", novaLark, "Nova Lark", albums, false},
      {"no albums at all", "Skylines", "Nova Lark", novaLark, "Nova Lark", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompilationDetection::keptAlbumIsOwnArtists(c.album, c.owner, c.songArtists, c.credit,
                                                          c.ownerAlbums),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace orv
