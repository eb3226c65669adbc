// The title rules and the moved album date of a proposal.

#include "matching/candidate_to_tag_set.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv {
namespace {

namespace C = CandidateToTagSet;
using Text = std::optional<std::string>;

TEST(CandidateToTagSet, VideoSongTitles) {
  struct Case {
    Text title;
    Text song;
  };
  const Case cases[] = {
      {"Song (Official Music Video)", "Song"},
      {"Song [HD Video]", "Song"},
      {"Song (2019)", "Song (2019)"},
      {"Song (Live Video)", "Song (Live Video)"},
      {"(Official Video)", "(Official Video)"},  // nothing would be left
      {"Song (Remix) (Official Video) [4K]", "Song (Remix) [4K]"},
      {"Song (Official Video (Director's Cut))", "Song"},
      {"Song (Official Video", "Song (Official Video"},  // a group left open
      {"Song ) (Promo)", "Song )"},
      {"Song  -  Clip (Making of)", "Song - Clip"},
      {"Song", "Song"},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(C::videoSongTitle(c.title), c.song) << c.title.value_or("(absent)");
  }
}

TEST(CandidateToTagSet, SongTitles) {
  EXPECT_EQ(C::songTitle("[untitled] / [unknown]"), std::nullopt);
  EXPECT_EQ(C::songTitle("[untitled] / Real Song"), "[untitled] / Real Song");
  EXPECT_EQ(C::songTitle("[untitled]"), std::nullopt);
  EXPECT_EQ(C::songTitle("[Live in the Park]"), "Live in the Park");
  EXPECT_EQ(C::songTitle("  Blue Morning "), "  Blue Morning ");
  EXPECT_EQ(C::songTitle(std::nullopt), std::nullopt);
}

Candidate songOnAlbum(Text album, Text date) {
  Candidate c;
  c.recordingID = "r";
  c.releaseGroupTitle = std::move(album);
  c.releaseDate = std::move(date);
  return c;
}

TagSet fileTags(Text album, Text date = {}, std::optional<std::int64_t> year = {},
                std::optional<std::int64_t> disc = {}) {
  TagSet t;
  t.album = std::move(album);
  t.releaseDate = std::move(date);
  t.year = year;
  t.discNumber = disc;
  return t;
}

TEST(CandidateToTagSet, MovedAlbumDate) {
  const Candidate blue = songOnAlbum("Blue Days", " 2005-03-01 ");
  EXPECT_EQ(C::movedAlbumDate(blue, fileTags("Old Album", "1999"), " Blue Days "), "2005-03-01");
  EXPECT_EQ(C::movedAlbumDate(blue, fileTags(std::nullopt), "Blue Days"), "2005-03-01");
  // The landing album is not the candidate's own group, not even by case.
  EXPECT_EQ(C::movedAlbumDate(blue, fileTags("Old"), "blue days"), std::nullopt);
  EXPECT_EQ(C::movedAlbumDate(blue, fileTags("Old"), "  "), std::nullopt);
  // The file's album already reads the same, also with a disc suffix.
  EXPECT_EQ(C::movedAlbumDate(blue, fileTags("BLUE DAYS!"), "Blue Days"), std::nullopt);
  EXPECT_EQ(C::movedAlbumDate(blue, fileTags("Blue Days (Disc 2)", {}, {}, 2), "Blue Days"),
            std::nullopt);
  // Another album with a disc suffix moves.
  EXPECT_EQ(C::movedAlbumDate(blue, fileTags("Red Days (Disc 2)", {}, {}, 2), "Blue Days"),
            "2005-03-01");
  Candidate discogs = blue;
  discogs.matchSource = Candidate::MatchSource::discogsText;
  EXPECT_EQ(C::movedAlbumDate(discogs, fileTags("Old"), "Blue Days"), std::nullopt);
  EXPECT_EQ(C::movedAlbumDate(songOnAlbum("Blue Days", "sometime"), fileTags("Old"), "Blue Days"),
            std::nullopt);
  // The same year as the file: nothing to write. The file's date counts
  // before its year field.
  EXPECT_EQ(C::movedAlbumDate(blue, fileTags("Old", "2005-11"), "Blue Days"), std::nullopt);
  EXPECT_EQ(C::movedAlbumDate(blue, fileTags("Old", {}, 2005), "Blue Days"), std::nullopt);
  EXPECT_EQ(C::movedAlbumDate(blue, fileTags("Old", "1999", 2005), "Blue Days"), "2005-03-01");
}

}  // namespace
}  // namespace orv
