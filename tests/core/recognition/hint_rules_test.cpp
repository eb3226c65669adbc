// The lead hint, agreeing hints, samples, alias questions and the review line.

#include "recognition/hint_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testlib/candidate_records.h"

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;
using test::hint;

TEST(HintRules, LeadSection) {
  const ShazamHint blue = hint("Blue Morning", "Ann Lee", "GBAAA0000001");
  const ShazamHint red = hint("Red Evening", "Bob", "GBAAA0000002");
  EXPECT_EQ(R::leadSection({}, "x", "y"), std::nullopt);
  EXPECT_EQ(R::leadSection({red}, "Blue Morning", "Ann Lee"), red);  // one hint leads whatever
  // Only the second is the file's song: it leads.
  EXPECT_EQ(R::leadSection({red, blue}, "Blue Morning", "Ann Lee"), blue);
  EXPECT_EQ(R::leadSection({red, blue, red}, "Blue Morning", "Ann Lee"), blue);
  // The same usable ISRC: the first leads even so.
  ShazamHint redSameISRC = red;
  redSameISRC.isrc = " GBAAA0000001 ";
  EXPECT_EQ(R::leadSection({redSameISRC, blue}, "Blue Morning", "Ann Lee"), redSameISRC);
  // The file is the song of both (the hints agree): the first.
  const ShazamHint blueLive = hint("Blue Morning (Live)", "Ann Lee");
  EXPECT_EQ(R::leadSection({blueLive, blue}, "Blue Morning", "Ann Lee"), blueLive);
  // The file is the first's song: the first.
  EXPECT_EQ(R::leadSection({blue, red}, "Blue Morning", "Ann Lee"), blue);
  // A file without tags is nobody's song.
  EXPECT_EQ(R::leadSection({red, blue}, std::nullopt, std::nullopt), red);
}

TEST(HintRules, SectionsAgree) {
  EXPECT_FALSE(R::sectionsAgree({hint("Song", "Ann")}));
  EXPECT_TRUE(R::sectionsAgree({hint("A", "Ann", "X1"), hint("B", "Bob", "X1")}));
  // Only one ISRC: titles and artists decide.
  EXPECT_TRUE(R::sectionsAgree({hint("Song", "Ann", "X1"), hint("Song (Live)", "Ann & Bob")}));
  EXPECT_FALSE(R::sectionsAgree({hint("Song", "Ann", "X1"), hint("Other", "Ann")}));
}

TEST(HintRules, FileArtistBehindASample) {
  const ShazamHint sample = hint("Old Tune", "Cid");
  const ShazamHint own = hint("New Song", "Ann Lee feat. Bob");
  const std::vector<ShazamHint> hints = {sample, own};
  EXPECT_EQ(R::fileArtistBehindSample(hints, sample, "  Ann Lee "), "Ann Lee");
  EXPECT_EQ(R::fileArtistSection(hints, sample, "Ann Lee"), own);
  // The lead already shares a name with the file's artist.
  EXPECT_EQ(R::fileArtistBehindSample(hints, own, "Ann Lee"), std::nullopt);
  // No hint is by the file's artist.
  EXPECT_EQ(R::fileArtistBehindSample(hints, sample, "Dora"), std::nullopt);
  EXPECT_EQ(R::fileArtistSection(hints, sample, "Dora"), std::nullopt);
  // The hints agree.
  const std::vector<ShazamHint> agreeing = {hint("Song", "Cid", "X"), hint("Song", "Ann Lee", "X")};
  EXPECT_EQ(R::fileArtistBehindSample(agreeing, agreeing[0], "Ann Lee"), std::nullopt);
  EXPECT_EQ(R::fileArtistBehindSample(hints, sample, " "), std::nullopt);
}

TEST(HintRules, FileArtistToAsk) {
  EXPECT_EQ(R::fileArtistToAsk("Ann & Bob", hint("Song", "Ann")), std::nullopt);
  EXPECT_EQ(R::fileArtistToAsk("Ann & Bob", hint("Song", "Annie")), "Ann");
  EXPECT_EQ(R::fileArtistToAsk(" Prince ", hint("Song", "The Artist")), "Prince");
  EXPECT_EQ(R::fileArtistToAsk("Ann Lee", hint("Song", "Ann Lee Band")), std::nullopt);
  EXPECT_EQ(R::fileArtistToAsk("Ann", hint("Song")), std::nullopt);
  EXPECT_EQ(R::fileArtistToAsk(std::nullopt, hint("Song", "Ann")), std::nullopt);
  EXPECT_EQ(R::fileArtistToAsk("後ろから這いより隊", hint("Song", "Ann")), "後ろから這いより隊");
  EXPECT_EQ(R::fileArtistToAsk("Halvard Oyen", hint("Song", "Halvard Øyen")), std::nullopt);
  EXPECT_EQ(R::fileArtistToAsk("!!!", hint("Song", "Ann")), std::nullopt);  // no key
}

TEST(HintRules, ShazamLine) {
  struct Case {
    std::optional<std::string> heardTitle, heardArtist, fileTitle, fileArtist;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"Song", "Ann", "Other", "Bob", "AcoustID heard a different song: Song - Ann"},
      {" Song ", " Ann ", "Song (Live)", "Bob", "AcoustID: Song - Ann"},  // the same title
      {"Song", "Ann", "Other", "Ann & Bob", "AcoustID: Song - Ann"},      // a shared artist
      {"Song", "Ann", "Other", "Unknown Artist", "AcoustID: Song - Ann"},
      {"Song", "Ann", "Track 03", "Bob", "AcoustID: Song - Ann"},  // a placeholder title
      {"Song", "Ann", "  ", "Bob", "AcoustID: Song - Ann"},
      {"Song", "  ", "Other", "Bob", "AcoustID: Song"},
      {" ", "Ann", "Other", "Bob", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(R::shazamLine(c.heardTitle, c.heardArtist, c.fileTitle, c.fileArtist), c.line)
        << c.fileTitle.value_or("") << " / " << c.fileArtist.value_or("");
  }
}

}  // namespace
}  // namespace orv
