/*
 * Checks how rows that share an album name are split into headings and how those headings are
 * labelled. A row's tags are first reduced to Facts: a normalised album name, an optional release
 * group id, a various flag, artist keys and an evidence flag. From a list of Facts, owners returns
 * one owner string per row, in row order. The last two tests cover the readable side: the artist
 * shown for a heading, and titles that name the artist only on a clash. The tests build their own
 * inputs and share no state.
 */
#include "albums/album_headings.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using AlbumHeading::Facts;

using Keep = std::vector<std::optional<std::string>>;
using Owners = std::vector<std::string>;

// The title is present even when empty; the case that needs an absent title resets it afterwards.
ReleaseGroupRef headingGroup(std::string id, std::string title, bool various = false) {
  ReleaseGroupRef g;
  g.id = std::move(id);
  g.title = std::move(title);
  // Written only when true, so an ordinary group keeps the field's default.
  if (various) g.isVariousArtists = true;
  return g;
}

// A "greatest hits" row with one artist key, no release group and no various mark. Passing false
// for evidence gives a row that names an artist but cannot claim the album for that artist by
// itself.
Facts byArtist(std::string key, bool evidence = true) {
  return {"greatest hits", std::nullopt, false, {std::move(key)}, evidence};
}

TEST(AlbumHeadings, FactsOfOneRow) {
  // A blank or absent album gives no Facts, however good the artist tags are.
  EXPECT_EQ(AlbumHeading::facts(" \n", "Nova Lark", "Nova Lark", {}, {}, {}), std::nullopt);
  EXPECT_EQ(AlbumHeading::facts(std::nullopt, "Nova Lark", "Nova Lark", {}, {}, {}), std::nullopt);

  struct Case {
    const char* name;
    std::optional<std::string> album, albumArtist, artist;
    std::vector<std::string> credited;
    std::optional<bool> compilation;
    std::optional<ReleaseGroupRef> landing;
    Facts expected;
  };
  // Artist keys come out in the order album artist, credited artist, artist, without duplicates.
  // In the first case "Nova Lark", "Nova-Lark" and the artist cut before "feat." become one key,
  // and the second credited name adds none. Evidence comes from an album artist, a true
  // compilation flag or a landing group whose title matches; a flag of false gives none. A various
  // row carries no artist keys, and a matching various group outranks a real album artist.
  const Case cases[] = {
      {"album artist and artist",
       " Skylines ",
       "Nova Lark",
       "NOVA LARK feat. Kit Ember",
       {"Nova-Lark", "Kit Ember"},
       {},
       {},
       {"skylines", std::nullopt, false, {"novalark"}, true}},
      {"three different keys in order",
       "Skylines",
       "The Larks",
       "Kit Ember",
       {"Nova Lark"},
       {},
       {},
       {"skylines", std::nullopt, false, {"larks", "novalark", "kitember"}, true}},
      {"no album artist: no evidence",
       "Skylines",
       std::nullopt,
       "Nova Lark",
       {},
       false,
       {},
       {"skylines", std::nullopt, false, {"novalark"}, false}},
      {"various-artists album artist",
       "Summer",
       "VA",
       "Nova Lark",
       {"Nova Lark"},
       {},
       {},
       {"summer", std::nullopt, true, {}, true}},
      {"compilation flag without album artist",
       "Summer",
       "  ",
       "Nova Lark",
       {},
       true,
       {},
       {"summer", std::nullopt, true, {}, true}},
      {"compilation flag with a real album artist",
       "Summer",
       "Nova Lark",
       "Nova Lark",
       {},
       true,
       {},
       {"summer", std::nullopt, false, {"novalark"}, true}},
      {"landing group named like the album",
       "SKYLINES",
       std::nullopt,
       "Nova Lark",
       {},
       {},
       headingGroup("1f2e", "Skylines!"),
       {"skylines", "1f2e", false, {"novalark"}, true}},
      {"the landing group decides various",
       "Summer Hits",
       "Nova Lark",
       "Nova Lark",
       {},
       true,
       headingGroup("9a", "Summer Hits", true),
       {"summer hits", "9a", true, {}, true}},
      {"a landing group of another title is dropped",
       "Skylines",
       std::nullopt,
       "Nova Lark",
       {},
       {},
       headingGroup("1f2e", "Skylines (Deluxe)"),
       {"skylines", std::nullopt, false, {"novalark"}, false}},
      {"an untitled landing group is dropped",
       "Skylines",
       std::nullopt,
       "Nova Lark",
       {},
       {},
       [] {
         ReleaseGroupRef g = headingGroup("1f2e", "");
         g.title.reset();
         return g;
       }(),
       {"skylines", std::nullopt, false, {"novalark"}, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        AlbumHeading::facts(c.album, c.albumArtist, c.artist, c.credited, c.compilation, c.landing),
        c.expected)
        << c.name;
  }
}

TEST(AlbumHeadings, OwnersSplitRowsSharingAnAlbumName) {
  // These four rows have no artist keys, so only the group id, the various mark or the evidence
  // flag can decide their owner.
  const Facts noEvidence{"greatest hits", std::nullopt, false, {}, false};
  const Facts various{"greatest hits", std::nullopt, true, {}, true};
  const Facts namedOnly{"greatest hits", "1f2e", false, {}, true};
  const Facts evidenceOnly{"greatest hits", std::nullopt, false, {}, true};

  struct Case {
    const char* name;
    std::vector<Facts> rows;
    // Owners to preserve, matched to the rows by index. The list may be shorter than the rows;
    // those past its end have no kept owner.
    Keep keep;
    // When true and no row has a group id, rows are not split by artist: those without a kept
    // owner take the first kept one, or else the various or empty default.
    bool nameUnknown;
    Owners expected;
  };
  // Rows join through a shared group id or artist key, and joining carries over: row 1 shares 1f2e
  // with row 0 and kitember with row 2, so all three get novalark, the first row's key. A group
  // without artist keys is named after its id, as in "album 1f2e", or its row index, as in "album
  // 3". If another row already keeps the generated name, the root row's index is added: row 0
  // keeps novalark, so row 1 becomes "novalark 1".
  const Case cases[] = {
      {"two artists",
       {byArtist("novalark"), byArtist("novalark"), byArtist("kitember")},
       {},
       false,
       {"novalark", "novalark", "kitember"}},
      {"a row without evidence still follows its artist",
       {byArtist("novalark"), byArtist("novalark", false)},
       {},
       false,
       {"novalark", "novalark"}},
      {"a group without evidence gets the default",
       {byArtist("novalark", false), byArtist("kitember", false)},
       {},
       false,
       {"", ""}},
      {"without evidence, the default is various when some row is",
       {various, byArtist("kitember", false), various},
       {},
       false,
       {"various artists", "various artists", "various artists"}},
      {"a lone row with evidence only",
       {byArtist("a"), byArtist("b"), byArtist("c"), evidenceOnly},
       {},
       false,
       {"a", "b", "c", "album 3"}},
      {"a named group without artist keys", {namedOnly}, {}, false, {"album 1f2e"}},
      {"a generated key that is kept elsewhere gets the root index",
       {byArtist("x"), byArtist("novalark")},
       {"novalark"},
       false,
       {"novalark", "novalark 1"}},
      {"the named group joins rows of different artists",
       {Facts{"greatest hits", "1f2e", false, {"novalark"}, true},
        Facts{"greatest hits", "1f2e", false, {"kitember"}, true}, byArtist("kitember")},
       {},
       false,
       {"novalark", "novalark", "novalark"}},
      {"a kept owner is taken by its group",
       {byArtist("novalark"), byArtist("novalark"), byArtist("kitember")},
       {std::nullopt, "mine"},
       false,
       {"mine", "mine", "kitember"}},
      {"each kept owner stays with its row",
       {byArtist("novalark"), byArtist("novalark")},
       {"first", "second"},
       false,
       {"first", "second"}},
      {"name unknown: rows take the first kept owner",
       {byArtist("novalark"), byArtist("kitember"), byArtist("zed")},
       {std::nullopt, "kept", "other"},
       true,
       {"kept", "kept", "other"}},
      {"name unknown without keeps: various when any row is",
       {byArtist("novalark"), various},
       {},
       true,
       {"various artists", "various artists"}},
      {"name unknown without keeps or various rows",
       {byArtist("novalark"), byArtist("kit")},
       {},
       true,
       {"", ""}},
      {"name unknown with a named group takes the full path",
       {byArtist("novalark"), namedOnly},
       {},
       true,
       {"novalark", "album 1f2e"}},
      {"no rows", {}, {}, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlbumHeading::owners(c.rows, c.keep, c.nameUnknown), c.expected) << c.name;
  }
}

TEST(AlbumHeadings, HeadingArtist) {
  using Rows = std::vector<AlbumHeading::HeadingRow>;
  // The various owner settles the heading by itself; the row's real album artist is not used.
  EXPECT_EQ(AlbumHeading::headingArtist("various artists", {{"Nova Lark", "Nova Lark"}}),
            "Various Artists");
  // VA is passed over as an album artist, and the next row's name is returned trimmed.
  EXPECT_EQ(AlbumHeading::headingArtist("novalark", Rows{{"VA", "x"}, {" Nova Lark ", "y"}}),
            "Nova Lark");
  // Without a usable album artist the rows' artists must agree. Both reduce to novalark once the
  // guest is cut, and the first spelling is returned.
  EXPECT_EQ(AlbumHeading::headingArtist(
                std::nullopt, Rows{{std::nullopt, "Nova Lark"}, {" ", "NovaLark feat. Kit Ember"}}),
            "Nova Lark");
  EXPECT_EQ(AlbumHeading::headingArtist("x", Rows{{{}, "Nova Lark"}, {{}, "Kit Ember"}}),
            std::nullopt);
  // One row without an artist is enough to withhold the name, even though the other row has one.
  EXPECT_EQ(AlbumHeading::headingArtist("x", Rows{{{}, "Nova Lark"}, {{}, std::nullopt}}),
            std::nullopt);
  EXPECT_EQ(AlbumHeading::headingArtist("x", Rows{}), std::nullopt);
}

TEST(AlbumHeadings, DisplayTitlesNameTheArtistOnlyWhereTitlesClash) {
  const std::string sep(1, AlbumHeading::kKeySeparator);
  // Live and LIVE clash although their keys differ, so titles are compared without regard to case.
  // A clashing heading whose artist is blank or absent keeps its bare title.
  const std::vector<AlbumHeading::Heading> headings = {
      {"greatest hits" + sep + "novalark", "Greatest Hits", "Nova Lark"},
      {"skylines" + sep + "novalark", "Skylines", "Nova Lark"},
      {"greatest hits" + sep + "kitember", "Greatest Hits", " Kit Ember\n"},
      {"greatest hits" + sep, "Greatest Hits", "  "},
      {"loose", "Live", "Nova Lark"},
      {"other", "LIVE", std::nullopt},
  };
  const std::vector<std::string> expected = {
      "Greatest Hits - Nova Lark", "Skylines", "Greatest Hits - Kit Ember", "Greatest Hits",
      "Live - Nova Lark",          "LIVE",
  };
  EXPECT_EQ(AlbumHeading::displayTitles(headings), expected);
  // A separator in the key is not enough to add the artist: a lone heading has nothing to be told
  // apart from.
  EXPECT_EQ(AlbumHeading::displayTitles({{"greatest hits" + sep + "x", "Greatest Hits", "X"}}),
            std::vector<std::string>{"Greatest Hits"});
}

}  // namespace
}  // namespace orv
