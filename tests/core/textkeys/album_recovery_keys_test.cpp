// The match form, core titles and the artist-name test of album recovery.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "textkeys/album_recovery_keys.h"

namespace orv {
namespace {

TEST(AlbumRecoveryKeys, MatchFormAndCoreTitle) {
  struct Case {
    const char* in;
    const char* match;
    const char* core;
  };
  // The match form evens out case, accents, curly quotes, dashes and blanks, the no-break space
  // included, but keeps brackets and other punctuation. The core title goes further and cuts
  // bracketed parts and a featuring tail, so "(Intro)" has an empty core and callers must expect
  // that.
  const Case cases[] = {
      {"DON'T STOP", "don't stop", "don't stop"},
      {"don\u2019t stop", "don't stop", "don't stop"},
      {"\u2018Quoted\u2019 \u201CTwice\u201D", "'quoted' \"twice\"", "'quoted' \"twice\""},
      {"A\u2013B \u2014 C", "a-b - c", "a-b - c"},
      {"Caf\u00E9\u00A0\u00A0Blue\n", "cafe blue", "cafe blue"},
      {"  \tSong \r\n (Remastered 2009)  ", "song (remastered 2009)", "song"},
      {"Song feat. Bo", "song feat. bo", "song"},
      {"Song", "song", "song"},
      {"STRASSE \u00DCber", "strasse uber", "strasse uber"},
      {"(Intro)", "(intro)", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlbumRecovery::normalizeForMatch(c.in), c.match) << c.in;
    EXPECT_EQ(AlbumRecovery::coreTitle(c.in), c.core) << c.in;
  }
}

// Names may match when they are equal after folding, when they differ by a leading "The", or when
// one of them is blank and so rules nothing out. One name inside a longer one needs enough length:
// three characters ("Ann" in "Anne") fail, while the four at the end pass. Those four take twelve
// bytes in UTF-8, so the length has to be counted in characters.
TEST(AlbumRecoveryKeys, ArtistNames) {
  EXPECT_FALSE(AlbumRecovery::namesMayMatch("Ann", "Anne"));
  EXPECT_TRUE(AlbumRecovery::namesMayMatch("ANN", "ann"));
  EXPECT_TRUE(AlbumRecovery::namesMayMatch("The Quiet Hours", "Quiet Hours"));
  EXPECT_TRUE(AlbumRecovery::namesMayMatch("Quiet Hours", "The Quiet Hours"));
  EXPECT_TRUE(AlbumRecovery::namesMayMatch("", "Quiet Hours"));
  EXPECT_TRUE(AlbumRecovery::namesMayMatch("Quiet Hours", " \n"));
  EXPECT_FALSE(AlbumRecovery::namesMayMatch("Quiet Hours", "Loud Hours"));
  EXPECT_TRUE(AlbumRecovery::namesMayMatch("Bj\u00F6rk", "bjork"));
  // Four user-perceived characters, though more bytes.
  EXPECT_TRUE(
      AlbumRecovery::namesMayMatch("\u6771\u4EAC\u4E8B\u5909", "\u6771\u4EAC\u4E8B\u5909 Band"));
}

}  // namespace
}  // namespace orv
