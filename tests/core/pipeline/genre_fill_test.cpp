/*
 * Checks how a missing genre is filled in from one found for the same album. Whether a genre is
 * wanted is decided by the tags, and albums are compared by a simplified key, so spelling
 * differences do not matter. One function settles a proposal from a map of known genres; the other
 * applies a single found genre to a review row and renews its diff. In both, a genre the file
 * already has wins.
 */
#include <gtest/gtest.h>

#include "pipeline/genre_fill.h"

namespace orv {
namespace {

TEST(GenreFill, WantsGenreAndAlbumKey) {
  TagSet t;
  EXPECT_TRUE(GenreFill::wantsGenre(t));
  t.genre = " \n ";
  EXPECT_TRUE(GenreFill::wantsGenre(t));
  t.genre = "Rock";
  EXPECT_FALSE(GenreFill::wantsGenre(t));

  // The key is lower case, with outer blanks and punctuation removed. A title of which nothing
  // remains, such as "!!!", has no key and so can match no album.
  EXPECT_EQ(GenreFill::albumKey("  The Album (Deluxe)  "), "the album deluxe");
  EXPECT_EQ(GenreFill::albumKey("!!!"), std::nullopt);
  EXPECT_EQ(GenreFill::albumKey("   "), std::nullopt);
  EXPECT_EQ(GenreFill::albumKey(std::nullopt), std::nullopt);
}

TEST(GenreFill, SettledKeepsTheFilesGenreElseTakesTheAlbums) {
  const std::map<std::string, std::string> known{{"the album", "Jazz"}};
  TagSet proposed;
  proposed.album = "The Album";
  proposed.genre = " Pop ";
  // A marker for normalising: the zero survives when the proposal is returned untouched and
  // becomes empty when it is normalised.
  proposed.trackNumber = 0;

  TagSet current;
  current.genre = "Rock";
  EXPECT_EQ(GenreFill::settled(proposed, current, known), proposed)
      << "returned exactly, not normalised";

  current.genre.reset();
  TagSet filled = GenreFill::settled(proposed, current, known);
  EXPECT_EQ(filled.genre, "Jazz");
  EXPECT_EQ(filled.trackNumber, std::nullopt) << "normalised";

  // No genre is known under this key, and the proposal's own " Pop " is dropped, not kept.
  proposed.album = "Another Album";
  EXPECT_EQ(GenreFill::settled(proposed, current, known).genre, std::nullopt);
}

TEST(GenreFill, FillingARow) {
  IdentificationService::ReviewRow row;
  row.url = "/music/song.mp3";
  row.current.title = "Song";
  row.proposed.title = "Song";
  row.proposed.album = "The Album";
  row.proposed.genre = "Pop";
  row.keptOwnArtistsAlbum = "Own";
  row.verdict.isConfident = true;
  row.diff = TagDiff::between(row.current, row.proposed);

  // A blank genre or an album without a key leaves the row exactly as it was, including its
  // proposed "Pop".
  for (const auto& [genre, album] : std::vector<std::pair<std::optional<std::string>, std::string>>{
           {" ", "The Album"}, {std::nullopt, "The Album"}, {"Jazz", "  "}, {"Jazz", "???"}}) {
    EXPECT_EQ(GenreFill::filling(row, genre, album), row) << album;
  }

  // The genre is trimmed, and "the album" matches "The Album" because both give the same key.
  const IdentificationService::ReviewRow jazz = GenreFill::filling(row, " Jazz ", "the album");
  EXPECT_EQ(jazz.proposed.genre, "Jazz");
  EXPECT_TRUE(jazz.diff.contains(TagDiff::Field::genre));
  EXPECT_EQ(jazz.diff, TagDiff::between(row.current, jazz.proposed));
  EXPECT_EQ(jazz.url, row.url);
  EXPECT_EQ(jazz.keptOwnArtistsAlbum, row.keptOwnArtistsAlbum);
  EXPECT_EQ(jazz.verdict, row.verdict);

  // A genre found for another album clears the proposal's genre.
  EXPECT_EQ(GenreFill::filling(row, "Jazz", "Other Album").proposed.genre, std::nullopt);

  // A file with a genre of its own keeps the proposal as it was.
  IdentificationService::ReviewRow tagged = row;
  tagged.current.genre = "Rock";
  EXPECT_EQ(GenreFill::filling(tagged, "Jazz", "The Album").proposed, tagged.proposed);
}

}  // namespace
}  // namespace orv
