// Artist and title keys and the file names they pick: the keys a catalogue
// producer must form exactly as the client does.
#include "catalogue/lookup_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orv {
namespace {

using Keys = std::set<std::string>;

// Holds LookupKeys to literal results, so any change to a key or a file name shows here. A name or
// title is folded, cut down to a key, and the key's CRC then picks the file, so a slip at an early
// step sends a search to another file. The tests run from the file names back to the folding
// beneath them. Artist names give a set of keys, while a title gives one text, empty when nothing
// usable is left.
TEST(LookupKeys, FileNamesTakeTheLowSixteenBitsOfTheCRC) {
  EXPECT_EQ(LookupKeys::crc32("abc"), 0x352441C2u);
  EXPECT_EQ(LookupKeys::crc32(""), 0u);
  EXPECT_EQ(LookupKeys::artistFile("abc"), "a/41c2");
  EXPECT_EQ(LookupKeys::titleIndexFile("abc"), "t/41c2");
  EXPECT_EQ(LookupKeys::albumFile("abc"), "g/41c2");
  // The part is written in hex with at least two digits, so 300 becomes 12c, and a negative part
  // reads as 0.
  EXPECT_EQ(LookupKeys::artistPartFile("abc", 5), "a/41c2-05");
  EXPECT_EQ(LookupKeys::artistPartFile("abc", 300), "a/41c2-12c");
  EXPECT_EQ(LookupKeys::artistPartFile("abc", -4), "a/41c2-00");
  // 0x352441C2 % 3 == 0.
  EXPECT_EQ(LookupKeys::artistPartFile("abc", "abc", 3), "a/41c2-00");
  // Four hex digits always, lower case: find a key whose CRC ends in 0x00xx.
  for (int i = 0;; ++i) {
    const std::string key = "k" + std::to_string(i);
    // The mask looks at the upper byte of the low sixteen bits. The loop has no bound of its own:
    // it ends at the first key where that byte is zero.
    if ((LookupKeys::crc32(key) & 0xFF00) != 0) continue;
    const std::string name = LookupKeys::artistFile(key);
    EXPECT_EQ(name.size(), 6u);
    EXPECT_EQ(name.substr(0, 4), "a/00");
    break;
  }
}

TEST(LookupKeys, APartCountBelowTwoSendsEveryTitleToPartZero) {
  // A count of 0 matters most, since a remainder by zero is undefined.
  for (std::int64_t parts : {-3, 0, 1}) {
    for (const char* title : {"abc", "harbour lights", "dont look back"}) {
      EXPECT_EQ(LookupKeys::artistPartFile("mira", title, parts),
                LookupKeys::artistPartFile("mira", 0))
          << parts << " " << title;
    }
  }
}

TEST(LookupKeys, ArtistNamesGiveTheirFullAndLeadKeys) {
  // Names with several keys list the whole name and the part before the joining word or sign.
  // Names that leave no key give an empty set, not a set holding an empty text.
  const struct {
    const char* name;
    Keys keys;
  } cases[] = {
      {"The Lanterns", {"lanterns"}},
      {"The The", {"the"}},
      {"Prism (2)", {"prism"}},
      {"  Prism (2)  ", {"prism"}},
      {"Mira & Oskar", {"mira and oskar", "mira"}},
      {"Kestrel, The Hollow", {"kestrel the hollow", "kestrel"}},
      {"Zoë Vale feat. Tomas Brae", {"zoe vale feat tomas brae", "zoe vale"}},
      {"Nils Frahm x Ólafur Arnalds", {"nils frahm x olafur arnalds", "nils frahm"}},
      {"Sister Vex vs. The Ghosts", {"sister vex vs the ghosts", "sister vex"}},
      {"Café Orkestra", {"cafe orkestra"}},
      {"AB/CD", {"abcd"}},
      {"ＭＯＯＮ　ＣＨＩＬＤ", {"moon child"}},  // full width folds to ASCII
      {"Кино", {}},
      {"夜の灯台", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LookupKeys::artistKeys(c.name), c.keys) << c.name;
  EXPECT_EQ(LookupKeys::fullNameKey("The Hollow (3)"), "hollow");
  EXPECT_EQ(LookupKeys::fullNameKey("Mira & Oskar"), "mira and oskar");
}

TEST(LookupKeys, TitlesLoseBracketsVersionsAndFeaturedGuests) {
  // Brackets do not nest: in "a (b (c) d) e" the cut runs from the first opening to the first
  // closing bracket, leaving "a  d) e", and so "a d e".
  const struct {
    const char* title;
    const char* key;
  } cases[] = {
      {"Harbour Lights (Remastered 2011)", "harbour lights"},
      {"Harbour Lights - Live", "harbour lights"},
      {"Don\u2019t Look Back", "dont look back"},
      {"Don't Look Back", "dont look back"},
      {"Rock & Roll", "rock and roll"},
      {"Dance With Me", "dance"},
      {"Song [Live]", "song"},
      {"a (b (c) d) e", "a d e"},
      {"Sommarnatt (feat. Zoë Vale)", "sommarnatt"},
      {"Sommarnatt ft. Zoë Vale", "sommarnatt"},
      {"Ça plane pour moi", "ca plane pour moi"},
      {"桜の歌", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LookupKeys::titleKey(c.title), c.key) << c.title;
}

TEST(LookupKeys, FoldingDecomposesDropsMarksAndLowerCases) {
  // The ampersand brings its own spaces, so the doubled ones stay at this stage.
  EXPECT_EQ(LookupKeys::fold("Zoë & Ｆｒｉｅｎｄｓ\u2019"), "zoe  and  friends'");
  EXPECT_EQ(LookupKeys::fold("ﬁve"), "five");  // a ligature decomposes by compatibility
  EXPECT_EQ(LookupKeys::fold("İstanbul"), "istanbul");
}

}  // namespace
}  // namespace orv
