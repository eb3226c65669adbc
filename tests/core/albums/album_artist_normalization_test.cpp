#include "albums/album_artist_normalization.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using AlbumArtistNormalization::Track;
using AlbumArtistNormalization::Verdict;

Track track(std::optional<std::string> artist, std::optional<std::string> albumArtist,
            std::optional<std::string> credit = std::nullopt,
            std::optional<std::string> album = "Skylines",
            std::optional<std::string> landing = "Skylines") {
  return {std::move(artist), std::move(albumArtist), std::move(credit), std::move(album),
          std::move(landing)};
}

TEST(AlbumArtistNormalization, ClassifiesAnAlbumGroup) {
  struct Case {
    const char* name;
    std::vector<Track> tracks;
    Verdict expected;
  };
  const Case cases[] = {
      {"three beat one",
       {track("Nova Lark", "Various Artists", "Nova Lark"),
        track("NOVA LARK", "Various Artists", "Nova Lark"),
        track("Nova Lark", "Various Artists", "Nova Lark"),
        track("Nova Lark", "Various Artists", "Nova Lark")},
       Verdict::rename("Nova Lark")},
      {"equal counts and lengths: the smaller text",
       {track("nova lark", "VA"), track("Nova Lark", "VA"), track("nova lark", "VA"),
        track("Nova Lark", "VA")},
       Verdict::rename("Nova Lark")},
      {"guests do not make a second artist",
       {track("Nova Lark feat. Kit Ember", "V.A."), track("Nova Lark", "Various Artists")},
       Verdict::rename("Nova Lark")},
      {"one VA album artist is enough",
       {track("Nova Lark", "Nova Lark"), track("Nova Lark", "Various Artists")},
       Verdict::rename("Nova Lark")},
      {"credit with a comma",
       {track("Nova Lark", "Various Artists", "Nova Lark"),
        track("Nova Lark", "Various Artists", "Nova Lark, Kit Ember")},
       Verdict::leave()},
      {"matched to a various-artists credit",
       {track("Nova Lark", "Various Artists", "Various Artists")},
       Verdict::leave()},
      {"collection title with no landing album",
       {track("Nova Lark", "Various Artists", "Nova Lark", "Greatest Hits", std::nullopt)},
       Verdict::leave()},
      {"collection title landing on a blank album",
       {track("Nova Lark", "Various Artists", "Nova Lark", "Greatest Hits", " ")},
       Verdict::leave()},
      {"collection title landing on a collection",
       {track("Nova Lark", "Various Artists", "Nova Lark", "Greatest Hits", "The Very Best")},
       Verdict::leave()},
      {"collection title landing on a studio album",
       {track("Nova Lark", "Various Artists", "Nova Lark", "Greatest Hits", "Skylines")},
       Verdict::rename("Nova Lark")},
      {"two artists", {track("Nova Lark", "VA"), track("Kit Ember", "VA")}, Verdict::leave()},
      {"no artist",
       {track(std::nullopt, "VA"), track("  ", "VA"), track("!!!", "VA")},
       Verdict::noOpinion()},
      {"no various-artists album artist",
       {track("Nova Lark", "Nova Lark"), track("Nova Lark", {})},
       Verdict::noOpinion()},
      {"the one artist is itself a various-artists name",
       {track("Various Artists", "Various Artists")},
       Verdict::noOpinion()},
      {"no tracks", {}, Verdict::noOpinion()},
  };
  for (const Case& c : cases) {
    const Verdict verdict = AlbumArtistNormalization::classify(c.tracks);
    EXPECT_EQ(verdict, c.expected)
        << c.name << " gave " << static_cast<int>(verdict.kind) << " " << verdict.name;
  }
}

TEST(AlbumArtistNormalization, RespellsTheAlbumArtistToTheCreditsForm) {
  struct Case {
    std::optional<std::string> albumArtist;
    std::optional<std::string> credit;
    std::vector<std::string> artists;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"nova lark", "Nova Lark", {"Nova Lark"}, "Nova Lark"},
      {"Nova Lark", "Nova Lark", {"Nova Lark"}, std::nullopt},
      {"Various Artists", "Nova Lark", {"Nova Lark"}, std::nullopt},
      {"NovaLark", "Nova Lark feat. Kit Ember", {"Nova Lark", "Kit Ember"}, "Nova Lark"},
      {" nova-lark ", "Nova Lark", {}, "Nova Lark"},
      {"Nova Lark", "Kit Ember", {"Kit Ember"}, std::nullopt},
      {"nova lark", std::nullopt, {"Nova Lark"}, std::nullopt},
      {"  ", "Nova Lark", {"Nova Lark"}, std::nullopt},
      {"!!!", "!!!", {"!!!"}, std::nullopt},
      // The credit's main name does not match; its first credited artist does.
      {"the lark", "Lark & Ember", {"Lark", "Ember"}, "Lark"},
      // A first artist that the credit does not begin with is not offered.
      {"lark", "Ember & Lark", {"Lark", "Ember"}, std::nullopt},
      // A candidate naming a guest is never written as the album artist.
      {"nova lark", "Nova Lark (ft.Kit)", {"Nova Lark (ft.Kit)"}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlbumArtistNormalization::respelledAlbumArtist(c.albumArtist, c.credit, c.artists),
              c.expected)
        << c.albumArtist.value_or("(absent)") << " / " << c.credit.value_or("(absent)");
  }
}

TEST(AlbumArtistNormalization, StagingAnAlbumArtistClearsTheCompilationMark) {
  TagSet base;
  base.title = "Song";
  base.albumArtist = " Nova Lark ";
  EXPECT_EQ(AlbumArtistNormalization::stagedProposal(base, "Nova Lark"), std::nullopt);

  base.compilation = false;
  EXPECT_EQ(AlbumArtistNormalization::stagedProposal(base, "Nova Lark\n"), std::nullopt);

  base.compilation = true;
  std::optional<TagSet> staged = AlbumArtistNormalization::stagedProposal(base, "Nova Lark");
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->albumArtist, "Nova Lark");
  EXPECT_EQ(staged->compilation, std::nullopt);
  EXPECT_EQ(staged->title, "Song");

  base.compilation.reset();
  staged = AlbumArtistNormalization::stagedProposal(base, "Kit Ember ");
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->albumArtist, "Kit Ember");  // normalised form

  TagSet none;
  EXPECT_EQ(AlbumArtistNormalization::stagedProposal(none, "  "), std::nullopt);
  staged = AlbumArtistNormalization::stagedProposal(none, "Nova Lark");
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->albumArtist, "Nova Lark");
  // Staging a blank album artist over a present one removes it.
  staged = AlbumArtistNormalization::stagedProposal(base, "");
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->albumArtist, std::nullopt);
}

TEST(ArtistVariantDetection, PicksTheCanonicalSpelling) {
  struct Case {
    std::vector<std::string> forms;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"", "  ", "\n"}, std::nullopt},
      {{"NOVA LARK", "Nova Lark", "Nova Lark "}, "Nova Lark"},
      {{"nova lark", "Nova Lark"}, "Nova Lark"},
      {{"Nova Lark", "NovaLark"}, "NovaLark"},  // equal counts: the shorter one
      // Composed and decomposed forms are one spelling.
      {{"Beyonce\u0301", "Beyonc\u00E9", "BEYONCÉ"}, "Beyonce\u0301"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArtistVariantDetection::canonicalSpelling(c.forms), c.expected);
  }
  const std::vector<ArtistVariantDetection::Variant> variants =
      ArtistVariantDetection::variants({" b ", "aa", "b", "aa", "c"});
  const std::vector<ArtistVariantDetection::Variant> expected = {{"b", 2}, {"aa", 2}, {"c", 1}};
  EXPECT_EQ(variants, expected);
}

}  // namespace
}  // namespace orv
