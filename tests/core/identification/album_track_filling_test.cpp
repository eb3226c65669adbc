// Writing a found track place into a review row.

#include <gtest/gtest.h>

#include "identification/album_track_filling.h"

namespace orv {
namespace {

TEST(AlbumTrackFilling, WritesThePlaceAndRecomputesTheDifference) {
  IdentificationService::ReviewRow row;
  row.url = "/music/song.mp3";
  row.current.title = "Blue Morning";
  row.current.trackNumber = 3;
  row.current.discNumber = 1;
  // Proposed starts as a copy of current and only the album is changed, so the difference before
  // filling holds the album alone.
  row.proposed = row.current;
  row.proposed.album = "Night Songs";
  row.diff = TagDiff::between(row.current, row.proposed);
  row.verdict.isConfident = true;
  row.verdict.margin = 0.4;
  row.options.push_back({.candidate = {}, .adjustedScore = 0.7, .keptAlbum = "Other"});
  row.keptOwnArtistsAlbum = "Night Songs";

  // The disc goes from 1 to 2 and its total from unset to 2, so both must join the difference. The
  // track is 3 on both sides and must stay out of it.
  const auto filled = AlbumTrackNumbers::filling(
      row, AlbumTrackPlace{.disc = 2, .discTotal = 2, .track = 3, .trackTotal = 0});
  EXPECT_EQ(filled.proposed.trackNumber, 3);
  EXPECT_FALSE(filled.proposed.trackTotal);  // 0 is no total
  EXPECT_EQ(filled.proposed.discNumber, 2);
  EXPECT_EQ(filled.proposed.discTotal, 2);
  EXPECT_EQ(filled.proposed.album, "Night Songs");
  EXPECT_EQ(filled.diff.changedFields,
            (std::set<TagDiff::Field>{TagDiff::Field::album, TagDiff::Field::discNumber,
                                      TagDiff::Field::discTotal}));
  // Filling clears this value although it was set above, while the link, current tags, verdict and
  // options come through unchanged.
  EXPECT_FALSE(filled.keptOwnArtistsAlbum);
  EXPECT_EQ(filled.url, row.url);
  EXPECT_EQ(filled.current, row.current);
  EXPECT_EQ(filled.verdict, row.verdict);
  EXPECT_EQ(filled.options, row.options);
}

}  // namespace
}  // namespace orv
