// The artist and album keys shared by the cover rules and their neighbours.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "artwork/artwork_source.h"

namespace orv {
namespace {

using OptText = std::optional<std::string>;

// The key drops case, accents and punctuation, so that different spellings of one artist compare
// equal. An absent name, an empty one and one made of signs alone all give the empty key.
TEST(ArtworkSourceKeys, ArtistFoldKey) {
  struct Case {
    OptText in;
    const char* key;
  };
  // A leading "the" goes only as a whole word with another word after it, so "Theory" is untouched
  // and "The The" gives "the". The signs & and + become "and". Everything from feat, ft or
  // featuring on is cut, while "with" and "x" are ordinary words. "The Feat" ends up empty
  // although "The" gives "the": the article has gone because a word followed it, and then that
  // word is cut too.
  const Case cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {"!!!", ""},
      {"The Quiet Hours", "quiet hours"},
      {"The The", "the"},
      {"The", "the"},
      {"Theory of Sound", "theory of sound"},
      {"A & B", "a and b"},
      {"A&B", "a and b"},
      {"A + B", "a and b"},
      {"A+B", "a and b"},
      {"AC/DC-like", "ac dc like"},
      {"Unit-182", "unit 182"},
      {"Café Noir", "cafe noir"},
      {"Cafe\u0301 Noir", "cafe noir"},
      {"Band Ωmega", "band ωmega"},
      {"Боб Дилан", "боб дилан"},
      {"宮下遥", "宮下遥"},
      {"X feat. Y", "x"},
      {"X ft Y", "x"},
      {"X (Featuring Y)", "x"},
      {"X feat Y", "x"},
      {"X with Y", "x with y"},
      {"X x Y", "x x y"},
      {"Feat. Y", ""},
      {"The Feat", ""},
      {"  Sigur   Rós  ", "sigur ros"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArtworkSource::artistFoldKey(c.in), c.key) << c.in.value_or("(absent)");
  }
  // The tokens are the words of the key: the name folds to "a and b", which gives three words
  // without the article.
  EXPECT_EQ(ArtworkSource::artistTokens(std::string("The A & B")),
            (std::set<std::string>{"a", "and", "b"}));
  EXPECT_TRUE(ArtworkSource::artistTokens(std::nullopt).empty());
}

// Unlike the key, this name is meant for reading: case, signs and accents stay, the guest part is
// cut and runs of blanks shrink to one.
TEST(ArtworkSourceKeys, PrimaryArtistName) {
  struct Case {
    OptText in;
    // Absent when nothing is left, as for "Feat. B", so a caller need not test for an empty text
    // as well.
    OptText name;
  };
  // The cut takes whole words and leaves what stands before them as it is, hence the comma kept in
  // "A,". With a tab, "A" and "feat." form one word, which is not a guest word, so nothing is cut.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {" \n ", std::nullopt},
      {"A feat. B", "A"},
      {"A (feat. B)", "A"},
      {"A FT B", "A"},
      {"A featuring B", "A"},
      {"A & B", "A & B"},
      {"A, B", "A, B"},
      {"A, feat. B", "A,"},
      {"Feat. B", std::nullopt},
      {"  Many   Spaced   Words  ", "Many Spaced Words"},
      {"A\tfeat. B", "A\tfeat. B"},  // only blanks separate words
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArtworkSource::primaryArtistName(c.in), c.name) << c.in.value_or("(absent)");
  }
}

TEST(ArtworkSourceKeys, TitleKey) {
  // Bracketed parts of both kinds are left out before the rest is folded.
  EXPECT_EQ(ArtworkSource::titleKey(std::string("Song (Live) [2011 Remaster]")), "song");
  // Nesting has to be counted: if the first closing bracket ended the part, the second would be
  // met outside it. The key goes on with "Two", after both have closed.
  EXPECT_EQ(ArtworkSource::titleKey(std::string("Song (Part (One)) Two")), "song two");
  // A closing bracket with no opening one hides nothing, while in the next check an opening
  // bracket that is never closed hides all that follows.
  EXPECT_EQ(ArtworkSource::titleKey(std::string("Song) Two]")), "song two");
  EXPECT_EQ(ArtworkSource::titleKey(std::string("Song (unclosed rest")), "song");
  // The brackets overlap instead of nesting. After "]" the round bracket is still open, so "c" is
  // hidden as well and nothing remains.
  EXPECT_EQ(ArtworkSource::titleKey(std::string("[a (b] c)")), "");
  EXPECT_EQ(ArtworkSource::titleKey(std::nullopt), "");
}

TEST(ArtworkSourceKeys, EditionWords) {
  // Years, ordinals and a list of fixed words count. The ordinal is judged by its form, digits and
  // then an ending, so "11st" passes although nobody writes it.
  for (const char* w :
       {"1999", "2024", "1st", "22nd", "3rd", "25th", "11st", "deluxe", "s", "the"}) {
    EXPECT_TRUE(ArtworkSource::isEditionWord(w)) << w;
  }
  // A year outside the accepted range, a number without an ending and an ending without a number
  // all fail. The whole word must fit: "x1st" and "1sts" have one letter too many.
  for (const char* w : {"1850", "2100", "3", "th", "live", "", "x1st", "1sts"}) {
    EXPECT_FALSE(ArtworkSource::isEditionWord(w)) << w;
  }
}

TEST(ArtworkSourceKeys, AlbumNameRank) {
  struct Case {
    OptText want, got;
    // 0 means the same name after folding, 1 means that one name holds the other and the rest is
    // edition words, and absent means no match. Lower is better.
    std::optional<int> rank;
  };
  // One name has to contain the other. "Night Songs Remastered" and "Night Songs Deluxe" differ by
  // edition words alone, yet neither contains the other, so they do not match. Extra words may
  // stand before, after or inside the name, but one word such as "Live" among them spoils the
  // match. Here "&" equals "and" while "+" does not, unlike in the artist key.
  const Case cases[] = {
      {std::nullopt, "Night Songs", std::nullopt},
      {"Night Songs", "", std::nullopt},
      {"!!!", "!!!", std::nullopt},
      {"Night Songs", "night-songs!", 0},
      {"Salt & Pepper", "Salt and Pepper", 0},
      {"Salt ＆ Pepper", "Salt and Pepper", 0},
      {"Salt + Pepper", "Salt and Pepper", std::nullopt},
      {"Night Songs", "Night Songs (Deluxe Edition)", 1},
      {"Night Songs", "Night Songs 2011 Remaster", 1},
      {"Night Songs", "Night Songs 25th Anniversary Edition", 1},
      {"Night Songs", "The Night Songs", 1},
      {"Deluxe Night Songs", "Night Songs", 1},
      {"Music", "Music from the Motion Picture", 1},
      {"Night Remastered Songs", "Night Songs", 1},
      {"Night Songs", "Night Songs Live", std::nullopt},
      {"Night Songs Remastered", "Night Songs Deluxe", std::nullopt},
      {"Remastered", "Deluxe Edition", std::nullopt},
      {"Deluxe", "Deluxe Edition", 1},
      {"Songs", "Songs Songs Live", std::nullopt},
      {"Songs", "Live Songs Songs", std::nullopt},
      {"Songs Deluxe", "Deluxe Songs Deluxe", 1},  // only the second window leaves edition words
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArtworkSource::albumNameRank(c.want, c.got), c.rank)
        << c.want.value_or("(absent)") << " / " << c.got.value_or("(absent)");
  }
}

TEST(ArtworkSourceKeys, AlbumRefChoosesTheBestRankedAlbum) {
  // Fills in what the choice can depend on here, namely id, title, studio flag and date; the
  // remaining fields are the same for all albums.
  const auto album = [](std::string id, std::string title, bool studio, OptText date) {
    return AlbumRef{std::move(id), std::move(title), "Artist", studio, false, std::move(date)};
  };
  // No albums, no album with a fitting name and no wanted title all give no result; there is no
  // fallback to the first album.
  EXPECT_FALSE(ArtworkSource::albumRef(std::string("Night Songs"), {}));
  EXPECT_FALSE(
      ArtworkSource::albumRef(std::string("Night Songs"), {album("a", "Other", true, "2001")}));
  EXPECT_FALSE(ArtworkSource::albumRef(std::nullopt, {album("a", "Other", true, "2001")}));

  struct Case {
    const char* what;
    std::vector<AlbumRef> albums;
    const char* chosen;
  };
  // The cases go down the order of the rules: name rank, studio album, earlier date, a date at
  // all, smaller id. In each of these the winner stands second, so a function that just took the
  // first album would fail. In the full tie the first one stays.
  const Case cases[] = {
      {"rank first",
       {album("a", "Night Songs (Deluxe)", true, "1990"), album("b", "Night Songs", false, "2001")},
       "b"},
      {"studio beats earlier",
       {album("a", "Night Songs", false, "1990"), album("b", "Night Songs", true, "2001")},
       "b"},
      {"earlier date",
       {album("a", "Night Songs", true, "2001"), album("b", "Night Songs", true, "1999-05")},
       "b"},
      {"dated beats undated",
       {album("a", "Night Songs", true, std::nullopt), album("b", "Night Songs", true, "2050")},
       "b"},
      {"smaller id",
       {album("b", "Night Songs", true, "2001"), album("a", "Night Songs", true, "2001")},
       "a"},
      {"full tie keeps the first",
       {album("a", "Night Songs", true, std::nullopt),
        album("a", "night songs", true, std::nullopt)},
       "Night Songs"},
  };
  for (const Case& c : cases) {
    const auto found = ArtworkSource::albumRef(std::string("Night Songs"), c.albums);
    ASSERT_TRUE(found) << c.what;
    // The title is accepted beside the id because both albums of the full tie have the id "a" and
    // differ in their titles alone.
    EXPECT_TRUE(found->id == c.chosen || found->title == c.chosen) << c.what << ": " << found->id;
  }
}

TEST(ArtworkSourceKeys, AlbumGroupChoosesAmongTheBestNamed) {
  // Type and primary type are the same for all groups, so a choice can come only from title,
  // secondary types and date.
  const auto group = [](const char* id, const char* title, std::vector<std::string> secondary,
                        const char* date) {
    ReleaseGroupRef g;
    g.id = id;
    g.title = title;
    g.type = "Album";
    g.primaryType = "Album";
    g.secondaryTypes = std::move(secondary);
    g.date = date;
    return g;
  };
  // Against "Night Songs" this one has rank 0, the deluxe and remaster groups have rank 1, and the
  // live and other groups do not match at all.
  const ReleaseGroupRef exactCompilation = group("exact", "Night Songs", {"Compilation"}, "2010");
  const ReleaseGroupRef deluxe = group("deluxe", "Night Songs (Deluxe)", {}, "2001");
  const ReleaseGroupRef remaster = group("remaster", "Night Songs 2011 Remaster", {}, "1999");
  const ReleaseGroupRef live = group("live", "Night Songs Live", {"Live"}, "1990");
  const ReleaseGroupRef other = group("other", "Day Songs", {}, "1980");

  EXPECT_FALSE(ArtworkSource::albumGroup(std::string("Night Songs"), {}));
  // The live group is a near miss: it holds the whole wanted name, but "Live" is no edition word.
  EXPECT_FALSE(ArtworkSource::albumGroup(std::string("Night Songs"), {live, other}));
  EXPECT_FALSE(ArtworkSource::albumGroup(std::nullopt, {deluxe}));
  // The exact name wins although the album rule prefers plain albums.
  EXPECT_EQ(ArtworkSource::albumGroup(std::string("Night Songs"),
                                      {deluxe, remaster, exactCompilation, live})
                ->id,
            "exact");
  // Among equally named groups, the album rule: the earlier plain album.
  EXPECT_EQ(ArtworkSource::albumGroup(std::string("night songs"), {live, deluxe, remaster})->id,
            "remaster");
  // For "Night Songs Deluxe" both groups fold to exactly the wanted name, so the rank cannot
  // decide. The plain album of 2001 then wins over the compilation, although that is from 1995.
  const ReleaseGroupRef deluxeCompilation =
      group("deluxe-comp", "Night Songs (Deluxe)", {"Compilation"}, "1995");
  EXPECT_EQ(
      ArtworkSource::albumGroup(std::string("Night Songs Deluxe"), {deluxeCompilation, deluxe})->id,
      "deluxe");
}

TEST(ArtworkSourceKeys, CompilationCollections) {
  // Case and accents are folded first, so "BÉST OF" matches "best of". Signs are dropped, so
  // "Rock!" counts as the single word "rock".
  for (const char* t : {"Greatest Hits", "The Best of Us", "Top Hits Today", "Rock!", "BÉST OF",
                        "Original Motion Picture Soundtrack", "Hits 2001"}) {
    EXPECT_TRUE(ArtworkSource::isCompilationCollection(std::string(t))) << t;
  }
  // "Hits" alone is not enough, though "Hits 2001" is, and "Rocky" shows that words are compared
  // whole. An empty or absent title is no collection.
  for (OptText t : {OptText("Hits"), OptText("Rocky"), OptText(""), OptText(std::nullopt),
                    OptText("Night Songs")}) {
    EXPECT_FALSE(ArtworkSource::isCompilationCollection(t)) << t.value_or("(absent)");
  }
}

}  // namespace
}  // namespace orv
