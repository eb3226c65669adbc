// The rules that belong to a release group itself.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/tag_set.h"
#include "musicbrainz/candidate.h"
#include "textkeys/ascii_text.h"

namespace orv {
namespace {

// Release group rules are tested here without any JSON: the name read from a title, the marking of
// late albums, the test for a plain album and the later-edition mark. Most groups come from
// group(), which sets only id, title, date and primary type, so each case changes just the field
// it is about. The marking functions return changed copies, and whole records are compared with ==
// so that an unexpected change in another field would show. Two further tests cover the text form
// of match sources and the reading of years.
TEST(ReleaseGroupRefAlbumName, PlaceholdersAndBracketedTitles) {
  struct Case {
    std::optional<std::string> title;
    std::optional<std::string> name;
  };
  // Brackets come off only when they enclose the whole title and hold no others, so "[a [b] c]"
  // and "[Live] Extra" stay as they are. A single character inside gives no name; "é" is treated
  // like "x" although it takes two bytes in UTF-8. The inside is trimmed, but a title without
  // brackets keeps its outer spaces.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"[untitled]", std::nullopt},
      {"[no title]", std::nullopt},
      {"[Untitled]", std::nullopt},
      {"[Non-Album Tracks]", std::nullopt},
      {" [Standalone Recordings] ", std::nullopt},
      {"[x]", std::nullopt},
      {"[ ]", std::nullopt},
      {"[]", std::nullopt},
      {"[é]", std::nullopt},
      {"[Live in the Park]", "Live in the Park"},
      {"[ Live ]", "Live"},
      {"[2004]", "2004"},
      {"[a [b] c]", "[a [b] c]"},
      {"  Blue Morning ", "  Blue Morning "},
      {"[", "["},
      {"[Live] Extra", "[Live] Extra"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReleaseGroupRef::albumName(c.title), c.name) << c.title.value_or("(absent)");
  }
}

// The date goes into the field the late-album rule reads, not into firstReleaseDate. Passing
// std::nullopt as kind leaves the primary type unset, for cases that rely on type instead.
ReleaseGroupRef group(std::string id, std::optional<std::string> title,
                      std::optional<std::string> date, std::optional<std::string> kind = "Album") {
  ReleaseGroupRef g;
  g.id = std::move(id);
  g.title = std::move(title);
  g.date = std::move(date);
  g.primaryType = std::move(kind);
  return g;
}

TEST(ReleaseGroupRefLateAlbums, AnAlbumYearsAfterTwoEarlierGroupsIsLate) {
  const ReleaseGroupRef late = group("c", "[Later]", "2010-03-01");
  // The earlier groups may be of another kind, here a single and an EP; only the late one has to
  // be an album. The gaps are 2010 - 2003 = 7 and 2010 - 2005 = 5 years.
  const std::vector<ReleaseGroupRef> groups{group("a", "Early", "2003", "Single"),
                                            group("b", "Middle", "2005-12", "EP"), late};
  const auto marked = ReleaseGroupRef::markingLateAlbums(groups);
  ASSERT_EQ(marked.size(), 3u);
  EXPECT_EQ(marked[0], groups[0]);
  EXPECT_EQ(marked[1], groups[1]);
  EXPECT_EQ(marked[2].isLateAlbum, true);
  EXPECT_EQ(marked[2].title, "Later");
  ReleaseGroupRef expected = late;
  expected.isLateAlbum = true;
  expected.title = "Later";
  EXPECT_EQ(marked[2], expected);  // nothing else changes
}

TEST(ReleaseGroupRefLateAlbums, CasesThatStayUnmarked) {
  struct Case {
    const char* what;
    std::vector<ReleaseGroupRef> earlier;
    ReleaseGroupRef album;
  };
  ReleaseGroupRef bootleg1 = group("x", "B1", "2001");
  bootleg1.isBootleg = true;
  ReleaseGroupRef bootleg2 = group("y", "B2", "2002");
  bootleg2.isBootleg = true;
  ReleaseGroupRef compilation = group("c", "Later", "2010");
  compilation.secondaryTypes = {"Compilation"};
  ReleaseGroupRef typeOnly = group("c", "Later", "2010", std::nullopt);
  typeOnly.type = "EP";
  // Each row breaks one condition. Gaps of 4 and 3 years are too short; titles that differ only in
  // case within one year count as a single group; bootlegs do not count as earlier groups.
  // "99-05-01" has no four-digit year. In "type EP" the primary type is absent, so type is read in
  // its place.
  const Case cases[] = {
      {"too recent", {group("a", "A", "2006"), group("b", "B", "2007")}, group("c", "L", "2010")},
      {"same key twice",
       {group("a", "Same", "2001"), group("b", "SAME", "2001")},
       group("c", "L", "2010")},
      {"bootlegs", {bootleg1, bootleg2}, group("c", "L", "2010")},
      {"compilation", {group("a", "A", "2001"), group("b", "B", "2002")}, compilation},
      {"no year", {group("a", "A", "2001"), group("b", "B", "2002")}, group("c", "L", "99-05-01")},
      {"EP", {group("a", "A", "2001"), group("b", "B", "2002")}, group("c", "L", "2010", "EP")},
      {"type EP", {group("a", "A", "2001"), group("b", "B", "2002")}, typeOnly},
      {"only one earlier", {group("a", "A", "2001")}, group("c", "L", "2010")},
  };
  for (const Case& c : cases) {
    std::vector<ReleaseGroupRef> groups = c.earlier;
    groups.push_back(c.album);
    const auto marked = ReleaseGroupRef::markingLateAlbums(groups);
    // The whole list is compared, so a change to an earlier group or to a title would fail as well
    // as a wrong mark.
    EXPECT_EQ(marked, groups) << c.what;
  }
  // A soundtrack and a group known only by its type "Album" still qualify; an
  // untitled group counts by its id.
  ReleaseGroupRef soundtrack = group("c", "L", "c. 2010");
  soundtrack.secondaryTypes = {"soundtrack"};
  ReleaseGroupRef byType = group("d", "M", "2010?", std::nullopt);
  byType.type = "album";
  // Both earlier groups are untitled and from 2001, yet their ids keep them apart and they make up
  // the required two. The years are found inside "c. 2010" and "2010?", and both the type and the
  // secondary type are written in lower case here.
  const auto marked = ReleaseGroupRef::markingLateAlbums(
      {group("a", std::nullopt, "2001"), group("b", std::nullopt, "2001"), soundtrack, byType});
  EXPECT_EQ(marked[2].isLateAlbum, true);
  EXPECT_EQ(marked[3].isLateAlbum, true);
}

TEST(ReleaseGroupRefRules, PlainAlbumAndLaterEditionMark) {
  ReleaseGroupRef album = group("a", "[Live]", "2001");
  EXPECT_TRUE(album.isPlainAlbum());
  album.isCreditedToSongArtist = false;
  album.isBootleg = false;
  EXPECT_TRUE(album.isPlainAlbum());  // false flags count as unset
  ReleaseGroupRef flagged = album;
  flagged.isLateAlbum = true;
  EXPECT_FALSE(flagged.isPlainAlbum());
  ReleaseGroupRef typed = group("a", "A", "2001", std::nullopt);
  typed.type = "Album";
  // The plain-album test wants the primary type itself. A type of "Album" is not enough, although
  // it is enough for the late-album rule.
  EXPECT_FALSE(typed.isPlainAlbum());
  ReleaseGroupRef live = album;
  live.secondaryTypes = {"Live"};
  EXPECT_FALSE(live.isPlainAlbum());

  const ReleaseGroupRef marked = album.markedLaterEditionOnly();
  EXPECT_EQ(marked.isLaterEditionOnly, true);
  // Marking also replaces the bracketed title with the album name, as marking a late album does.
  // The mark alone stops the copy from being a plain album.
  EXPECT_EQ(marked.title, "Live");
  EXPECT_FALSE(marked.isPlainAlbum());
  EXPECT_EQ(marked.date, album.date);
}

TEST(CandidateMatchSource, TextForms) {
  // Each source must survive being written as text and read back, so the two functions have to be
  // changed together when a source is added.
  for (auto source : {Candidate::MatchSource::fingerprint, Candidate::MatchSource::musicBrainzText,
                      Candidate::MatchSource::discogsText}) {
    EXPECT_EQ(matchSourceFromString(toString(source)), source);
  }
  EXPECT_EQ(toString(Candidate::MatchSource::musicBrainzText), "musicBrainzText");
  // Reading is case-sensitive: a capital M gives no source rather than the nearest one.
  EXPECT_FALSE(matchSourceFromString("MusicBrainzText"));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The shortcut for ASCII dates must read years exactly as the tag model does.
TEST(ReleaseGroupYears, AsciiShortcutAgreesWithTheTagModel) {
  // No expected years are written down, because the rule is agreement between the two readers. The
  // table covers the edges where they could part: numbers around 1000 and 2999, five digits in a
  // row, two years in one text, letters touching the digits and surrounding white space.
  const char* dates[] = {"1999",     "1999-07-15", " 2001 ",   "c. 1999",   "1999?",
                         "99-05-01", "0999",       "3000",     "19999",     "May 1999",
                         "07/1999",  "",           "abc",      "2000-",     "1000",
                         "2999",     "12-2005",    "\t1987\n", "1999 2005", "x1999y"};
  for (const char* d : dates) {
    EXPECT_EQ(AsciiText::year(std::string(d)), TagNormalization::year(std::string(d))) << d;
  }
  EXPECT_EQ(AsciiText::year(std::nullopt), std::nullopt);
  // The first four digits are not ASCII, and a plain ASCII year follows them. A reader that looked
  // only at ASCII digits could pick 2005, so this input shows whether the shortcut still answers
  // as the tag model does.
  EXPECT_EQ(AsciiText::year(std::string("١٩٩٩ 2005")),
            TagNormalization::year(std::string("١٩٩٩ 2005")));
}

}  // namespace
}  // namespace orv
