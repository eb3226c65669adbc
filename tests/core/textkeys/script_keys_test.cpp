// The comparison keys over the scripts of a real library: letters and digits
// of every script stay, case, width and diacritics fold, and the Latin letters
// without a decomposition are written with the plain letters people type.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "matching/candidate_selection.h"
#include "recognition/artist_comparisons.h"
#include "recognition/title_comparisons.h"
#include "textkeys/album_keys.h"
#include "textkeys/album_menu_keys.h"
#include "textkeys/album_recovery_keys.h"
#include "textkeys/artwork_text_keys.h"
#include "textkeys/title_words.h"

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;

struct ScriptCase {
  const char* text;
  const char* key;  // norm, and the title key of a plain title
};

// One line per script or letter kind; every key of these texts is built from
// the same letters.
const ScriptCase kScripts[] = {
    {"Kraków", "krakow"},
    {"Halvard Øyen", "halvard oyen"},
    {"Ærø Ålesund", "aero alesund"},
    {"Łódź", "lodz"},
    {"Straße", "strasse"},
    {"Cœur", "coeur"},
    {"Đorđe Balašević", "dorde balasevic"},
    {"Işık", "isik"},
    {"Þór Guðmundsson", "thor gudmundsson"},
    {"花火", "花火"},
    {"宮下遥", "宮下遥"},
    {"君の名は。", "君の名は"},
    {"ガラスの少年", "ガラスの少年"},  // the voiced mark makes another letter
    {"ｶﾞﾗｽ", "ガラス"},                // half-width katakana
    {"ＡＢＣ　１２３", "abc 123"},     // full-width letters, digits and space
    {"봄날", "봄날"},
    {"Кино – Группа крови", "кино группа крови"},
    {"Ёлка", "елка"},
    {"Άλφα Βήτα", "αλφα βητα"},
    {"فيروز", "فيروز"},
    {"שלום", "שלום"},
    {"AC/DC · 東京", "ac dc 東京"},
};

TEST(ScriptKeys, EveryScriptKeepsItsLetters) {
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CandidateSelection::norm(c.text), c.key);
    EXPECT_EQ(CandidateSelection::baseTitle(std::string(c.text)), c.key);
    EXPECT_EQ(R::titleKey(std::string(c.text)), c.key);
    EXPECT_EQ(R::artistKey(std::string(c.text)), c.key);
    EXPECT_EQ(ArtworkSource::titleKey(std::string(c.text)), c.key);
    EXPECT_EQ(ArtworkSource::artistFoldKey(std::string(c.text)), c.key);
    EXPECT_EQ(AlbumKeys::albumTitleKey(std::string(c.text)), c.key);
    EXPECT_EQ(AlbumMenu::fold(std::string(c.text)), c.key);
    // The word set and the match form keep the same letters.
    std::set<std::string> words;
    for (std::string& word : text::split(c.key, " ")) words.insert(std::move(word));
    EXPECT_EQ(R::titleWords(std::string(c.text)), words);
    EXPECT_FALSE(AlbumRecovery::normalizeForMatch(c.text).empty());
  }
}

TEST(ScriptKeys, SpellingsOfOneNameAgree) {
  struct Pair {
    const char* a;
    const char* b;
  };
  for (const Pair& p : {Pair{"Halvard Øyen", "Halvard Oyen"}, Pair{"Kraków", "Krakow"},
                        Pair{"Łódź", "Lodz"}, Pair{"Straße", "STRASSE"},
                        Pair{"Guðmundsdóttir", "Gudmundsdottir"}, Pair{"ｶﾞﾗｽ", "ガラス"}}) {
    SCOPED_TRACE(std::string(p.a) + " | " + p.b);
    EXPECT_TRUE(R::sameSong("Song", p.a, "Song", p.b));
    EXPECT_TRUE(R::sameTitle(p.a, p.b));
    EXPECT_TRUE(AlbumMenu::readsAlike(p.a, p.b));
    EXPECT_EQ(AlbumRecovery::normalizeForMatch(p.a), AlbumRecovery::normalizeForMatch(p.b));
    EXPECT_EQ(AlbumKeys::spacelessArtistKey(p.a), AlbumKeys::spacelessArtistKey(p.b));
  }
  // Letters that only look alike stay apart.
  for (const Pair& p : {Pair{"ガラス", "カラス"}, Pair{"花火", "宮下遥"}, Pair{"Кино", "Kino"}}) {
    SCOPED_TRACE(std::string(p.a) + " | " + p.b);
    EXPECT_FALSE(R::sameTitle(p.a, p.b));
    EXPECT_FALSE(AlbumMenu::readsAlike(p.a, p.b));
    EXPECT_NE(AlbumRecovery::normalizeForMatch(p.a), AlbumRecovery::normalizeForMatch(p.b));
  }
}

TEST(ScriptKeys, AJapaneseSongMatchesItself) {
  EXPECT_TRUE(R::sameSong("花火", "宮下遥", "花火", "宮下遥"));
  EXPECT_TRUE(R::sameSong("花火 (Live)", "宮下遥", "花火", "宮下遥 feat. aiko"));
  EXPECT_TRUE(R::sameWholeTitle("花火", "花火"));
  EXPECT_FALSE(R::sameSong("花火", "宮下遥", "花火", "aiko"));
  EXPECT_TRUE(R::sharesCreditedName("宮下遥 & aiko", "宮下遥"));
  EXPECT_TRUE(R::titlesAlike("君の名は。", "君の名は"));
}

}  // namespace
}  // namespace orv
