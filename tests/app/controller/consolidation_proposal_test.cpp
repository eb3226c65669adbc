#include "controller/consolidation_proposal.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using ConsolidationProposal::DiscTotalUse;

TagSet numbered(std::optional<std::string> album, std::int64_t disc, std::int64_t track,
                std::optional<std::string> date) {
  TagSet t;
  t.title = "Song";
  t.artist = "Abba";
  t.album = std::move(album);
  t.discNumber = disc;
  t.trackNumber = track;
  t.trackTotal = 12;
  t.releaseDate = std::move(date);
  return t;
}

TEST(ConsolidationProposal, AProposalOfAnotherAlbumKeepsItsSongButTakesTheBaseNumbers) {
  const TagSet current = numbered("Gold", 1, 4, "1992");
  const TagSet automatic = numbered("Gold", 2, 7, "1992-09-21");
  const TagSet otherAlbum = numbered("Live at Wembley", 1, 11, "2014");
  struct Case {
    const char* what;
    TagSet proposed;
    std::optional<TagSet> automatic;
    bool landsElsewhere;
    TagSet expected;
  };
  TagSet fromAutomatic = otherAlbum;
  fromAutomatic.discNumber = 2;
  fromAutomatic.trackNumber = 7;
  fromAutomatic.releaseDate = "1992-09-21";
  TagSet fromCurrent = otherAlbum;
  fromCurrent.discNumber = 1;
  fromCurrent.trackNumber = 4;
  fromCurrent.releaseDate = "1992";
  TagSet sameName = numbered("GOLD!", 2, 3, "1992");
  TagSet blank = numbered("  ", 1, 9, "2001");
  TagSet blankFromCurrent = blank;
  blankFromCurrent.trackNumber = 4;
  blankFromCurrent.releaseDate = "1992";
  TagSet sameNameOtherOwner = sameName;
  sameNameOtherOwner.discNumber = 2;
  sameNameOtherOwner.trackNumber = 7;
  sameNameOtherOwner.releaseDate = "1992-09-21";
  const std::vector<Case> cases = {
      {"names the group album", sameName, automatic, false, sameName},
      {"names another album", otherAlbum, automatic, false, fromAutomatic},
      {"names another album, no automatic proposal", otherAlbum, std::nullopt, false, fromCurrent},
      {"blank album", blank, std::nullopt, false, blankFromCurrent},
      {"same name, another artist's album", sameName, automatic, true, sameNameOtherOwner},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsolidationProposal::albumConsistent(c.proposed, "Gold", c.automatic, current,
                                                     c.landsElsewhere),
              c.expected)
        << c.what;
  }
}

TEST(ConsolidationProposal, SetsNameArtistFlagAndTotalButNeverClearsAFlag) {
  TagSet row = numbered("gold", 1, 2, "1992");
  row.compilation = true;
  const TagSet plain = ConsolidationProposal::consolidated(row, "Gold", {false, std::nullopt},
                                                           std::nullopt, DiscTotalUse::always);
  EXPECT_EQ(plain.album, "Gold");
  EXPECT_EQ(plain.compilation, true);
  EXPECT_EQ(plain.albumArtist, std::nullopt);

  const TagSet full =
      ConsolidationProposal::consolidated(row, "Gold", {true, " ABBA \n"}, 2, DiscTotalUse::always);
  EXPECT_EQ(full.albumArtist, "ABBA");
  EXPECT_EQ(full.discTotal, 2);

  const TagSet blankArtist = ConsolidationProposal::consolidated(
      numbered("Gold", 1, 2, "1992"), "Gold", {false, " "}, std::nullopt, DiscTotalUse::always);
  EXPECT_EQ(blankArtist.albumArtist, std::nullopt);
}

TEST(ConsolidationProposal, ASingleDiscTotalIsLeftToTheCommand) {
  const TagSet row = numbered("Gold", 1, 2, "1992");
  EXPECT_EQ(ConsolidationProposal::consolidated(row, "Gold", {}, 1, DiscTotalUse::skipSingleDisc)
                .discTotal,
            std::nullopt);
  EXPECT_EQ(ConsolidationProposal::consolidated(row, "Gold", {}, 1, DiscTotalUse::always).discTotal,
            1);
  EXPECT_EQ(ConsolidationProposal::consolidated(row, "Gold", {}, 2, DiscTotalUse::skipSingleDisc)
                .discTotal,
            2);
}

TEST(ConsolidationProposal, SheetSaysExactlyWhatIsSet) {
  EXPECT_EQ(ConsolidationProposal::sheetMessage(3, "Gold"),
            "Consolidate 3 files into \u201CGold\u201D?");
  struct Case {
    CompilationDetection::Decision decision;
    bool discTotal;
    std::string head;
  };
  const std::vector<Case> cases = {
      {{false, std::nullopt}, false, "Sets one album name"},
      {{true, "Various Artists"},
       true,
       "Sets one album name, album artist \u201CVarious Artists\u201D, the compilation flag, "
       "and a consistent disc total"},
      {{false, "ABBA"},
       false,
       "Sets one album name, album artist \u201C"
       "ABBA\u201D"},
      {{true, std::nullopt}, false, "Sets one album name, the compilation flag"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsolidationProposal::sheetDetails(4, c.decision, c.discTotal),
              c.head +
                  " across all 4 files.  You'll review every change in the list before "
                  "applying - nothing is written yet, and each change is undoable.");
  }
  EXPECT_EQ(ConsolidationProposal::stagedLine(4, "Gold"),
            "Consolidated 4 files into \u201CGold\u201D - review, then Apply.");
}

}  // namespace
}  // namespace orv
