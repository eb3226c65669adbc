// Album choice: the rank of a release group, the default rule and the
// exceptions driven by the file's album and the artist's own EPs.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "matching/candidate_selection.h"

namespace orv {
namespace {

using OptText = std::optional<std::string>;
using Groups = std::vector<ReleaseGroupRef>;

// A group as the database builder makes it: the primary type doubles as the
// type; the title is the id unless one is given.
ReleaseGroupRef group(OptText title, OptText kind, OptText date,
                      std::vector<std::string> secondary = {}, std::string id = {}) {
  ReleaseGroupRef g;
  // The id is taken before the title is moved away below; in the other order it could come out
  // empty.
  g.id = id.empty() ? title.value_or("") : id;
  g.title = std::move(title);
  // Copied here and moved on the next line, so both type fields hold the same kind.
  g.type = kind;
  g.primaryType = std::move(kind);
  g.secondaryTypes = std::move(secondary);
  g.date = std::move(date);
  return g;
}

// The id equals the title, which lets the cases name the expected album by its title.
ReleaseGroupRef album(const char* title, const char* date) {
  return group(title, "Album", date);
}

ReleaseGroupRef various(ReleaseGroupRef g) {
  g.isVariousArtists = true;
  return g;
}

// A lower rank is better: 0 is a plain album of the artist's own and 5 a bootleg. Several groups
// carry two traits at once to fix which one decides.
TEST(AlbumChoice, Ranks) {
  struct Case {
    const char* what;
    ReleaseGroupRef g;
    int rank;
  };
  // A bootleg, a later edition and a single together: the bootleg trait decides, giving 5 and not
  // 4 or 3.
  ReleaseGroupRef bootlegSingle = group(std::nullopt, "Single", std::nullopt);
  bootlegSingle.isBootleg = true;
  bootlegSingle.isLaterEditionOnly = true;
  // Both late and found only as a later edition; the later edition decides, giving 4 and not 2.
  ReleaseGroupRef laterEdition = album("a", "2001");
  laterEdition.isLaterEditionOnly = true;
  laterEdition.isLateAlbum = true;
  // Lateness is weighed before the kind, so this EP gets 2 where a plain EP gets 3.
  ReleaseGroupRef lateEP = group(std::nullopt, "EP", std::nullopt);
  lateEP.isLateAlbum = true;
  ReleaseGroupRef otherArtist = album("a", "2001");
  otherArtist.isCreditedToOtherArtist = true;
  ReleaseGroupRef typeOnly;
  typeOnly.type = "album";  // the kind falls back on the type
  // Kinds and secondary types are compared without regard to case. A soundtrack gets 1 even when
  // credited to various artists, but a soundtrack that is also a compilation gets 2.
  const Case cases[] = {
      {"bootleg whatever else", bootlegSingle, 5},
      {"later edition only", laterEdition, 4},
      {"late", lateEP, 2},
      {"single", group(std::nullopt, "single", std::nullopt), 3},
      {"EP", group(std::nullopt, "EP", std::nullopt), 3},
      {"broadcast", group(std::nullopt, "Broadcast", std::nullopt), 4},
      {"no kind", group(std::nullopt, std::nullopt, std::nullopt), 4},
      {"plain own album", album("a", "2001"), 0},
      {"type alone", typeOnly, 0},
      {"various artists", various(album("a", "2001")), 2},
      {"another artist's", otherArtist, 2},
      {"compilation and soundtrack",
       group(std::nullopt, "Album", std::nullopt, {"Compilation", "Soundtrack"}), 2},
      {"live", group(std::nullopt, "Album", std::nullopt, {"LIVE"}), 2},
      {"mixtape", group(std::nullopt, "Album", std::nullopt, {"Mixtape/Street"}), 2},
      {"soundtrack alone", group(std::nullopt, "Album", std::nullopt, {"Soundtrack"}), 1},
      {"various artists soundtrack",
       various(group(std::nullopt, "Album", std::nullopt, {"Soundtrack"})), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CandidateSelection::releaseGroupRank(c.g), c.rank) << c.what;
}

// Each case lists the groups, the album name from the file as a hint, and the id that must win.
// Rank gives the default, while the hint and the artist's own EPs can overrule it.
TEST(AlbumChoice, BestReleaseGroup) {
  const ReleaseGroupRef blueMorning = album("Blue Morning", "2001");
  const ReleaseGroupRef bestOf = group("Best Of", "Album", "2005", {"Compilation"});
  const ReleaseGroupRef summerHits = various(album("Summer Hits", "1999"));
  // Shares its id with the album of the same title, so a case listing both could not tell which
  // one was chosen.
  const ReleaseGroupRef single = group("Blue Morning", "Single", "1998");
  // The date is part of the id, so an EP with the same title as the single can still be recognised
  // in the result.
  const auto ep = [](const char* title, const char* date) {
    return group(title, "EP", date, {}, std::string("ep ") + title + " " + date);
  };
  const ReleaseGroupRef liveEP = group("Live Set", "EP", "1998", {"Live"});
  // The same EP with the same id, only dated after Summer Hits (1999) instead of before it.
  ReleaseGroupRef liveEP2000 = liveEP;
  liveEP2000.date = "2000";
  const ReleaseGroupRef plain2003 = album("Blue Morning", "2003");
  // Its own id keeps it apart from the plain album with the same title.
  const auto soundtrack = [](const char* date) {
    return group("Blue Morning", "Album", date, {"Soundtrack"}, std::string("ost ") + date);
  };
  const auto single2001 = group("Blue Morning", "Single", "2001-05");
  const ReleaseGroupRef first = album("First", "1990");
  const ReleaseGroupRef second = album("Second", "1995");
  ReleaseGroupRef lateAlbum = album("Blue Morning Revisited", "2010");
  lateAlbum.isLateAlbum = true;

  struct Case {
    const char* what;
    Groups groups;
    OptText hint;
    std::string chosen;  // id
  };
  // Dates decide most exceptions. An EP from 2001-11 beats the single from 2001-05, but one from
  // 2002-06 is thirteen months later and loses. The soundtrack of 2002 beats the better ranked
  // album of 2003 only when the hint names it, and a soundtrack of 2004 loses even then. A hint
  // also cannot lift a single over a plain album, though it does lift one over a various-artists
  // album.
  const Case cases[] = {
      {"rank 0 beats 2", {blueMorning, bestOf}, std::nullopt, "Blue Morning"},
      {"the single the hint names (3)", {summerHits, single}, "Blue Morning", "Blue Morning"},
      {"own earlier EP over the named single (3)",
       {summerHits, single, ep("Blue Morning EP", "1997")},
       "Blue Morning",
       "ep Blue Morning EP 1997"},
      {"EP named exactly (3)",
       {summerHits, single, ep("Blue Morning", "1997")},
       "Blue Morning",
       "ep Blue Morning 1997"},
      {"own EP within a year after the single (5)",
       {single2001, ep("Morning Sessions", "2001-11")},
       std::nullopt,
       "ep Morning Sessions 2001-11"},
      {"EP too late after the single",
       {single2001, ep("Morning Sessions", "2002-06")},
       std::nullopt,
       "Blue Morning"},
      {"earlier live EP against various artists (6)",
       {summerHits, liveEP},
       std::nullopt,
       "Live Set"},
      {"later live EP", {summerHits, liveEP2000}, std::nullopt, "Summer Hits"},
      {"hint names a rank-2 group: only an own EP would win (4, 8)",
       {bestOf, liveEP},
       "Best Of",
       "Best Of"},
      {"hint names a rank-2 group, own earlier EP (4)",
       {bestOf, ep("Early Days", "2000")},
       "Best Of",
       "ep Early Days 2000"},
      {"late album against the single the hint names (3)",
       {lateAlbum, single},
       "Blue Morning",
       "Blue Morning"},
      {"named soundtrack over the plain album (7)",
       {plain2003, soundtrack("2002")},
       "Blue Morning",
       "ost 2002"},
      {"soundtrack without the hint",
       {plain2003, soundtrack("2002")},
       std::nullopt,
       "Blue Morning"},
      {"later soundtrack", {plain2003, soundtrack("2004")}, "Blue Morning", "Blue Morning"},
      {"named among the default's rank (8)", {first, second}, "Second", "Second"},
      {"loosely named (8)", {first, second}, "Second Coming", "Second"},
      {"hint naming only a single", {first, single}, "Blue Morning", "First"},
      {"hint of punctuation only", {summerHits, liveEP}, "!!!", "Live Set"},
      {"equal rank and date: the first listed",
       {group("A", "Album", "2001", {}, "x"), group("B", "album", "2001", {}, "y")},
       std::nullopt,
       "x"},
  };
  for (const Case& c : cases) {
    const auto chosen = CandidateSelection::bestReleaseGroup(c.groups, c.hint);
    // Stops the test on an empty result, because the next line dereferences it.
    ASSERT_TRUE(chosen) << c.what;
    EXPECT_EQ(chosen->id, c.chosen) << c.what;
  }
  // With no groups there is no choice, whatever the hint says.
  EXPECT_FALSE(CandidateSelection::bestReleaseGroup({}, std::string("Blue Morning")));
}

// Loose naming accepts a title that contains the wanted name or is contained in it. groupsNamed
// returns the equal titles if there are any and falls back on the loose matches otherwise.
TEST(AlbumChoice, NamedGroups) {
  // The last group has no title, and no search may return it.
  const Groups groups = {album("Night Songs", "2001"), album("Night Songs (Deluxe)", "2005"),
                         album("Songs", "2003"),
                         group(std::nullopt, std::nullopt, std::nullopt, {}, "untitled")};
  // Comparing ids as a list also checks that the order of the input is kept.
  const auto ids = [](const Groups& gs) {
    std::vector<std::string> out;
    for (const auto& g : gs) out.push_back(g.id);
    return out;
  };
  EXPECT_EQ(ids(CandidateSelection::groupsLooselyNamed(std::string("night songs!"), groups)),
            (std::vector<std::string>{"Night Songs", "Night Songs (Deluxe)", "Songs"}));
  EXPECT_EQ(ids(CandidateSelection::groupsNamed(std::string("night songs!"), groups)),
            (std::vector<std::string>{"Night Songs"}));
  // No title equals this name, so the loose matches come back: all three titles are contained in
  // it once punctuation is ignored.
  EXPECT_EQ(ids(CandidateSelection::groupsNamed(std::string("Night Songs Deluxe Edition"), groups)),
            (std::vector<std::string>{"Night Songs", "Night Songs (Deluxe)", "Songs"}));
  EXPECT_EQ(ids(CandidateSelection::groupsNamed(std::string("Songs"), groups)),
            (std::vector<std::string>{"Songs"}));
  // A name without letters or digits matches nothing instead of everything.
  EXPECT_TRUE(CandidateSelection::groupsLooselyNamed(std::string("?!"), groups).empty());
  EXPECT_TRUE(CandidateSelection::groupsLooselyNamed(std::nullopt, groups).empty());
}

TEST(AlbumChoice, StudioAlbumResolvingAndOriginalAlbum) {
  // This album and the one without a primary type are both older than 2001, so choosing by date
  // alone would pick one of them.
  ReleaseGroupRef late = album("Late", "1980");
  late.isLateAlbum = true;
  const ReleaseGroupRef plain2001 = album("Blue Morning", "2001");
  const ReleaseGroupRef plain2001b = group("Other", "Album", "2001", {}, "b");
  ReleaseGroupRef typeOnly = album("Type only", "1970");
  typeOnly.primaryType.reset();  // the studio choice reads the primary type alone
  EXPECT_EQ(
      CandidateSelection::preferredStudioReleaseGroup({late, typeOnly, plain2001, plain2001b}),
      plain2001);
  // Without a plain studio album there is no fallback to the groups that were passed over.
  EXPECT_FALSE(CandidateSelection::preferredStudioReleaseGroup({late, typeOnly}));

  Candidate c;
  c.recordingID = "r";
  // Lengths and a date from before the group was chosen, set so that their removal can be seen.
  c.releasedLengths = {200, 201};
  c.releaseDate = "1999";
  // The group's date came from its releases; it has no first-release date.
  const ReleaseGroupRef datedByReleases = group("Blue Morning", "EP", "2003-04", {}, "g");
  const Candidate resolved = CandidateSelection::resolving(c, datedByReleases);
  EXPECT_EQ(resolved.releaseGroupTitle, "Blue Morning");
  EXPECT_EQ(resolved.releaseGroupID, "g");
  EXPECT_EQ(resolved.releaseGroupType, "EP");
  // The old 1999 is dropped, and the group's own date of 2003-04 is not used in its place; only a
  // first-release date would be.
  EXPECT_FALSE(resolved.releaseDate);
  EXPECT_TRUE(resolved.releasedLengths.empty());
  ReleaseGroupRef typed = datedByReleases;
  typed.primaryType.reset();
  typed.type = "Broadcast";
  typed.firstReleaseDate = "2003-04-01";
  // Without a primary type, the candidate takes its type from the group's other type field.
  EXPECT_EQ(CandidateSelection::resolving(c, typed).releaseGroupType, "Broadcast");
  EXPECT_EQ(CandidateSelection::resolving(c, typed).releaseDate, "2003-04-01");

  // Puts the candidate on a soundtrack of 2002 beside a studio album of the given year. Only an
  // earlier album is offered as the original: 2001 qualifies, while 2002 and 2003 do not.
  const auto onSoundtrackWith = [&](const char* studioDate) {
    const ReleaseGroupRef ost = group("Blue Morning", "Album", "2002", {"Soundtrack"}, "ost");
    Candidate on = c;
    on.releaseGroups = {album("Studio", studioDate), ost};
    return CandidateSelection::resolving(on, ost);
  };
  EXPECT_TRUE(CandidateSelection::offersOriginalAlbum(onSoundtrackWith("2001")));
  EXPECT_FALSE(CandidateSelection::offersOriginalAlbum(onSoundtrackWith("2002")));
  EXPECT_FALSE(CandidateSelection::offersOriginalAlbum(onSoundtrackWith("2003")));

  Candidate onPlain = c;
  onPlain.releaseGroups = {plain2001};
  EXPECT_TRUE(CandidateSelection::offersOriginalAlbum(onPlain));  // not resolved yet
  onPlain = CandidateSelection::resolving(onPlain, plain2001);
  // Still true when the candidate already sits on the plain album, so the answer does not promise
  // a different album.
  EXPECT_TRUE(CandidateSelection::offersOriginalAlbum(onPlain));
  Candidate noPlain = c;
  // A late album and a various-artists album are both unsuitable as the original, so nothing is
  // offered.
  noPlain.releaseGroups = {late, various(album("Hits", "1999"))};
  noPlain = CandidateSelection::resolving(noPlain, late);
  EXPECT_FALSE(CandidateSelection::offersOriginalAlbum(noPlain));
}

}  // namespace
}  // namespace orv
