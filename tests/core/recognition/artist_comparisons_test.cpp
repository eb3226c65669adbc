// The artist keys and artist comparisons of the recognition rules, with
// credits from real answers of the music database.

#include "recognition/artist_comparisons.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "musicbrainz/musicbrainz_response.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;
using Text = std::optional<std::string>;
using Names = std::set<std::string>;

// Tables of credit pairs and two recorded MusicBrainz answers check how artist credits are folded
// to keys, split into names and compared. The tests build up in layers: key and names first, then
// the lead artist and whole-name search, then agreement of songs and artists, and last a filter
// over a full search answer. Comparisons that must not depend on argument order run both ways, so
// a rule that looks at one side only fails. The recorded answers go through the real decoder
// before any rule sees them.
std::vector<Candidate> comparisonAnswer() {
  const auto bytes = test::readFile(test::fixture("musicbrainz/recording-search.json"));
  return MusicBrainzResponse::decode(std::string(bytes.begin(), bytes.end()));
}

// The result is optional because a single recording may fail to decode, so a caller has to check
// it before reading a field.
std::optional<Candidate> pictureRecording(const std::string& name) {
  const auto bytes = test::readFile(test::sharedFixture("musicbrainz-picard/" + name));
  return MusicBrainzResponse::decodeRecording(std::string(bytes.begin(), bytes.end()));
}

TEST(ArtistComparisons, KeysAndNames) {
  // Folding lowercases, strips accents and writes "&" and "/" as "and", so credits joined in
  // different ways get equal keys.
  EXPECT_EQ(R::artistKey("Zoë & The Band"), "zoe and the band");
  EXPECT_EQ(R::artistKey("Simon / Garfunkel"), "simon and garfunkel");
  EXPECT_EQ(R::artistKey("Zoe\u0308"), "zoe");  // decomposed diaeresis
  EXPECT_EQ(R::artistKey("後ろから這いより隊C"), "後ろから這いより隊c");
  // Unicode gives "Ø" no decomposition, so stripping combining marks alone would leave it; it
  // needs a mapping of its own.
  EXPECT_EQ(R::artistKey("Halvard Øyen"), "halvard oyen");
  // An absent credit gives an empty key, so an empty key has to be read as "no artist" and never
  // as a match.
  EXPECT_EQ(R::artistKey(std::nullopt), "");

  // This splitter works on text already in key form, where the joining words are plain lowercase
  // words.
  EXPECT_EQ(R::creditNames("ann and bob feat cid"), (Names{"ann", "bob", "cid"}));
  EXPECT_EQ(R::creditNames("x"), Names{});
  EXPECT_EQ(R::creditNames("with"), Names{});
  EXPECT_EQ(R::creditNames("malcolm x"), Names{"malcolm"});  // " x " joins names

  // The raw credit goes in here, so the comma still separates names, and a leading "the" is
  // dropped: "The Band" becomes "band".
  EXPECT_EQ(R::creditedNames("The Band, Zoë feat. Ann"), (Names{"band", "zoe", "ann"}));
  // Only "the" is dropped at the front: the "a" of "a boogie" stays, and "wit" is not taken for
  // the joining word "with".
  EXPECT_EQ(R::creditedNames("Ed Sheeran feat. Meek Mill & A Boogie Wit da Hoodie"),
            (Names{"ed sheeran", "meek mill", "a boogie wit da hoodie"}));
  EXPECT_EQ(R::creditedNames("The"), Names{"the"});  // "the" alone keeps its word
  EXPECT_EQ(R::creditedNames(std::nullopt), Names{});
}

TEST(ArtistComparisons, LeadArtist) {
  struct Case {
    Text credit;
    Text lead;
  };
  // The lead comes back trimmed but in its own spelling, not as a key. No value means that there
  // was nothing to cut off, and "Ann&Bob" shows that "&" needs spaces around it to separate.
  const Case cases[] = {
      {"Ann & Bob feat. Cid", "Ann"},
      {"Ann, Bob and Cid", "Ann"},
      {"Ann x Bob", "Ann"},
      // A joining word stands between two names: these are one artist each.
      {"Band X", std::nullopt},
      {"Malcolm X", std::nullopt},
      {"Generation X", std::nullopt},
      {"Ann with", std::nullopt},
      {"Solo", std::nullopt},
      {"Ann&Bob", std::nullopt},
      {"  Ann & Bob ", "Ann"},
      {"ÅSA With Bob", "ÅSA"},
      {"Calexico feat. Nicolai Dunger", "Calexico"},
      {"& Bob", std::nullopt},  // nothing before the separator
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(R::leadArtist(c.credit), c.lead) << c.credit.value_or("(absent)");
  }
}

TEST(ArtistComparisons, WholeNames) {
  // A name has to stand at word boundaries. The empty name is refused explicitly, since a plain
  // text search would find it everywhere.
  EXPECT_TRUE(R::holdsWholeName("big band", "band"));
  EXPECT_FALSE(R::holdsWholeName("bigband", "band"));
  EXPECT_FALSE(R::holdsWholeName("big band", ""));
}

struct SongCase {
  Text title1, artist1, title2, artist2;
  bool same;
};

TEST(ArtistComparisons, SameSong) {
  // Titles have to agree first. Artists then agree by equal keys, by one key lying inside the
  // other, or by one set of names being part of the other: {ann, cid} is within {cid, ann, bob}.
  // An empty set is a subset of any set, so a credit without names, such as "With", has to be
  // refused separately.
  const SongCase cases[] = {
      {"Alone Again Or", "Calexico", "Alone Again Or", "Calexico feat. Nicolai Dunger", true},
      {"Alone Again Or", "Calexico", "Alone Again Or", "Love", false},
      {"Song", "Ann & Bob", "Song", "Bob and Ann", true},      // the same names
      {"Song", "Ann & Bob", "Song", "Ann & Bob & Cid", true},  // one key inside the other
      {"Song", "Ann & Bob", "Song", "Ann, Bob & Cid", false},  // the comma joins no names here
      {"Song", "Ann & Cid", "Song", "Ann, Bob & Cid", false},
      {"Song", "Ann and Cid", "Song", "Cid & Ann with Bob", true},  // a subset of names
      {"Song", "Zoë", "Song", "ZOE", true},
      {"Song", "Beyoncé", "Song", "Beyonce\u0301", true},  // decomposed accent
      {"Song", "Ann 🎵 Lee", "Song", "Ann Lee", true},
      {"Song", "Ｚｏｅ", "Song", "Zoe", true},  // width folded
      {"Song", "Halvard Øyen", "Song", "Halvard Oyen", true},
      {"Song", "後ろから這いより隊C", "Song", "C", true},  // one key holds the other
      {"Song", "後ろから這いより隊", "Song", "宮下遥", false},
      {"Other", "Ann", "Song", "Ann", false},
      {"Song", "", "Song", "Ann", false},
      // A credit that is only a joining word has no names and agrees with no one.
      {"Song", "With", "Song", "Ann Lee", false},
      {"Song", "X", "Song", "Ann", false},
      {"Song", "And", "Song", "Bob", false},
  };
  for (const SongCase& c : cases) {
    const std::string label =
        c.artist1.value_or("(absent)") + " | " + c.artist2.value_or("(absent)");
    EXPECT_EQ(R::sameSong(c.title1, c.artist1, c.title2, c.artist2), c.same) << label;
    EXPECT_EQ(R::sameSong(c.title2, c.artist2, c.title1, c.artist1), c.same) << label;
  }
}

TEST(ArtistComparisons, SharesArtistAndCreditedName) {
  struct Case {
    Text a, b;
    bool sharesArtist;
    bool sharesName;
  };
  // The two verdicts differ in strictness: the first accepts a key inside another key, the second
  // needs one complete name on both sides.
  const Case cases[] = {
      {"The Band", "Band", true, true},
      {"Ann Lee", "Ann Lee Band", true, false},  // key containment is not a shared name
      {"Ann & Bob", "Bob feat. Cid", true, true},
      {"Ann", "Bob", false, false},
      {"With", "Ann", false, false},
      {"X", "X", true, false},  // equal keys, but no names
      {"", "Ann", false, false},
      {"Calexico", "Calexico feat. Nicolai Dunger", true, true},
  };
  for (const Case& c : cases) {
    const std::string label = c.a.value_or("(absent)") + " | " + c.b.value_or("(absent)");
    EXPECT_EQ(R::sharesArtist(c.a, c.b), c.sharesArtist) << label;
    EXPECT_EQ(R::sharesArtist(c.b, c.a), c.sharesArtist) << label;
    EXPECT_EQ(R::sharesCreditedName(c.a, c.b), c.sharesName) << label;
    EXPECT_EQ(R::sharesCreditedName(c.b, c.a), c.sharesName) << label;
  }
}

TEST(ArtistComparisons, CreditingArtistOverARealSearch) {
  const std::vector<Candidate> hits = comparisonAnswer();
  ASSERT_EQ(hits.size(), 9u);
  // Four copies carry exactly the title key; the live take's bracket is cut by
  // the key, so it counts too.
  const std::vector<Candidate> kept = R::creditingArtist(hits, "Calexico", "Alone Again Or");
  // This has to stop the test on a wrong count, because kept[3] is read below.
  ASSERT_EQ(kept.size(), 5u);
  for (const Candidate& c : kept) EXPECT_TRUE(c.title->starts_with("Alone Again Or"));
  // This hit names a guest as well, so comparing whole credits for equality would have lost it.
  EXPECT_EQ(kept[3].artistCredit, "Calexico feat. Nicolai Dunger");

  EXPECT_EQ(R::creditingArtist(hits, "Nicolai Dunger", "Alone Again Or").size(), 1u);
  // A blank artist or a title without a key keeps nothing, while
  // CandidateSelection::filteringByArtist keeps every hit for a tag without a key.
  EXPECT_TRUE(R::creditingArtist(hits, "  ", "Alone Again Or").empty());
  EXPECT_TRUE(R::creditingArtist(hits, "Calexico", "!!!").empty());
}

TEST(ArtistComparisons, RealMultiArtistCredit) {
  const std::optional<Candidate> nights = pictureRecording("recording_multi_artists_1.json");
  // The test ends here when decoding fails; the lines below dereference the value.
  ASSERT_TRUE(nights);
  EXPECT_TRUE(R::sameSong("1000 Nights", "Ed Sheeran", nights->title, nights->artistCredit));
  EXPECT_TRUE(R::sharesCreditedName("Meek Mill", nights->artistCredit));
  EXPECT_EQ(R::leadArtist(nights->artistCredit), "Ed Sheeran");
}

}  // namespace
}  // namespace orv
