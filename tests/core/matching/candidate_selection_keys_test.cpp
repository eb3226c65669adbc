// The text keys of candidate selection.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "matching/candidate_selection.h"

namespace orv {
namespace {

using OptText = std::optional<std::string>;

// Pins the pure text and date helpers that candidate matching compares by: keys that make
// differently written titles equal, titles cut down for comparison or search, bracket contents, a
// sortable number for partial dates, and two tests of a release group's kind. The helpers take
// their input as arguments and are checked one call at a time, so the order of the tests doesn't
// matter. Most tables hold malformed input next to ordinary input, since unclosed brackets and
// broken dates must still give a defined result.
TEST(CandidateSelectionKeys, Norm) {
  struct Case {
    OptText in;
    const char* key;
  };
  // Runs of punctuation and white space become one space, and the ends are trimmed. Absent text
  // and "!!!" both give an empty key, so a caller can't tell them apart. Lowercasing İ can leave a
  // combining dot behind, which must go too.
  const Case cases[] = {
      {std::nullopt, ""},
      {"  Hello,  World! ", "hello world"},
      {"AC/DC", "ac dc"},
      {"Don't Stop (Live)", "don t stop live"},
      {"Café Blue", "cafe blue"},
      {"Cafe\u0301 Blue", "cafe blue"},  // a decomposed accent is one character
      {"Track 01", "track 01"},
      {"Ünder", "under"},
      {"!!!", ""},
      {"İstanbul", "istanbul"},
      {"a\r\nb", "a b"},
      {"ＡＢＣ abc", "abc abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CandidateSelection::norm(c.in), c.key) << c.in.value_or("(absent)");
  }
}

TEST(CandidateSelectionKeys, StripParentheticals) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Spaces around a removed group stay, hence the double ones. A stray closer is dropped, and an
  // unclosed group takes the rest of the text with it. In the mixed case "]" still leaves a group
  // open, so " separate" goes as well.
  const Case cases[] = {
      {"Song (Live) [2011 Remaster]", "Song  "},
      {"A (B (C) D) E", "A  E"},
      {"Song)", "Song"},
      {"Song (unclosed", "Song "},
      {"Mixed [brackets (are] separate) here", "Mixed  here"},
      {"Plain", "Plain"},
      {"Ünïcode (x) 東京", "Ünïcode  東京"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CandidateSelection::stripParentheticals(c.in), c.out) << c.in;
}

TEST(CandidateSelectionKeys, BaseAndSeedTitles) {
  EXPECT_EQ(CandidateSelection::baseTitle(std::string("Blue Morning - Remastered (Live)")),
            "blue morning");
  // A plain hyphen cuts even inside a word, while the en dash in the next check becomes a space
  // and cuts nothing.
  EXPECT_EQ(CandidateSelection::baseTitle(std::string("Re-Entry")), "re");
  EXPECT_EQ(CandidateSelection::baseTitle(std::string("Blue Morning – Live")), "blue morning live");
  EXPECT_EQ(CandidateSelection::baseTitle(std::string("(Intro) - Part")), "");
  EXPECT_EQ(CandidateSelection::baseTitle(std::nullopt), "");

  struct Case {
    const char* in;
    const char* out;
  };
  // Case is kept, unlike in the keys. "feat" cuts with or without a dot but "ft" needs one,
  // something must follow the word, and it must start a word, so "Defeat" stays whole. "The feat
  // of Strength" shows the price: it is cut to "The".
  const Case cases[] = {
      {"Blue Morning (Remix) feat. Someone Else", "Blue Morning"},
      {"Blue Morning FEAT Someone", "Blue Morning"},
      {"Blue Morning ft. Someone", "Blue Morning"},
      {"Blue Morning ft Someone", "Blue Morning ft Someone"},
      {"Blue Morning featuring", "Blue Morning featuring"},
      {"Defeat Them", "Defeat Them"},
      {"The feat of Strength", "The"},
      {"  Blue   Morning  ", "Blue Morning"},
      {"Blue\tMorning\nFeaturing X", "Blue Morning"},
  };
  for (const Case& c : cases) EXPECT_EQ(CandidateSelection::searchSeedTitle(c.in), c.out) << c.in;
}

TEST(CandidateSelectionKeys, ParentheticalContents) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The contents are joined by one space and not trimmed: " x " and the empty group give " x  ".
  // Inner brackets stay in the text, either kind of closer ends a group, and an unclosed group
  // adds nothing.
  const Case cases[] = {
      {"Song (Live) [Acoustic Version]", "Live Acoustic Version"},
      {"Song (Live (Acoustic))", "Live (Acoustic)"},
      {"Song (Live", ""},
      {"Song ) (Live)", "Live"},
      {"Song [Live)", "Live"},
      {"Song ( x ) ()", " x  "},
      {"Song", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CandidateSelection::parentheticalContents(c.in), c.out) << c.in;
  }
}

TEST(CandidateSelectionKeys, DateSortKey) {
  // Dates without a usable year get the largest double, so they sort after all dated ones.
  const double none = std::numeric_limits<double>::max();
  EXPECT_EQ(none, 1.7976931348623157e308);
  struct Case {
    OptText in;
    double key;
  };
  // The key is year × 10000 + month × 100 + day, with 13 for a missing month and 32 for a missing
  // day: "1999-07" gives 19990000 + 700 + 32 = 19990732. Numbers aren't checked against the
  // calendar, so month 13 and day 40 pass through.
  const Case cases[] = {
      {"1999", 19991332},       {"1999-07", 19990732},
      {"1999-07-15", 19990715}, {"1999-7-4", 19990704},
      {"1999-xx", 19991332},    {"1999-07-xx", 19990732},
      {"1999--07", 19990732},   {"2001-13-40", 20011340},
      {"May 1999", 19991332},   {"1999-07-153", 19990715},
      {"07/1999", none},        {"", none},
      {"0999", none},           {std::nullopt, none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CandidateSelection::dateSortKey(c.in), c.key) << c.in.value_or("(absent)");
  }
  EXPECT_LT(CandidateSelection::dateSortKey(std::string("1999-12-31")),
            CandidateSelection::dateSortKey(std::string("1999")));
}

TEST(CandidateSelectionKeys, StudioOrSoundtrackAlbumAndOwnPlainEP) {
  // Leaves type and the flags unset, so a check that needs one sets it itself.
  const auto group = [](std::optional<std::string> primary, std::vector<std::string> secondary) {
    ReleaseGroupRef g;
    g.id = "g";
    g.primaryType = std::move(primary);
    g.secondaryTypes = std::move(secondary);
    return g;
  };
  EXPECT_TRUE(CandidateSelection::isStudioOrSoundtrackAlbum(group("album", {})));
  EXPECT_TRUE(CandidateSelection::isStudioOrSoundtrackAlbum(group("Album", {"SOUNDTRACK"})));
  EXPECT_FALSE(
      CandidateSelection::isStudioOrSoundtrackAlbum(group("Album", {"Soundtrack", "Live"})));
  EXPECT_FALSE(CandidateSelection::isStudioOrSoundtrackAlbum(group("EP", {})));
  // With no primary type, the plain type field decides.
  ReleaseGroupRef typeOnly = group(std::nullopt, {});
  typeOnly.type = "Album";
  EXPECT_TRUE(CandidateSelection::isStudioOrSoundtrackAlbum(typeOnly));
  ReleaseGroupRef various = group("Album", {});
  various.isVariousArtists = true;
  EXPECT_FALSE(CandidateSelection::isStudioOrSoundtrackAlbum(various));
  // The various-artists flag is still set here: a soundtrack is accepted in spite of it, a plain
  // album isn't.
  various.secondaryTypes = {"Soundtrack"};
  EXPECT_TRUE(CandidateSelection::isStudioOrSoundtrackAlbum(various));
  ReleaseGroupRef late = group("Album", {});
  late.isLateAlbum = true;
  EXPECT_FALSE(CandidateSelection::isStudioOrSoundtrackAlbum(late));

  ReleaseGroupRef ep = group("ep", {});
  EXPECT_TRUE(CandidateSelection::isOwnPlainEP(ep));
  ep.isLateAlbum = true;  // not consulted
  EXPECT_TRUE(CandidateSelection::isOwnPlainEP(ep));
  ep.isCreditedToOtherArtist = true;
  EXPECT_FALSE(CandidateSelection::isOwnPlainEP(ep));
  EXPECT_FALSE(CandidateSelection::isOwnPlainEP(group("EP", {"Live"})));
}

}  // namespace
}  // namespace orv
