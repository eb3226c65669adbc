// Release positions to disc and track places, and places on an album edition.
#include "catalogue/lookup_track_places.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using LookupFilesMapping::place;
using LookupFilesMapping::trackPlace;
using Positions = std::vector<std::string>;

TEST(LookupTrackPlace, PositionsOfOneRunningOrder) {
  const struct {
    Positions positions;
    const char* at;
    std::optional<AlbumTrackPlace> place;
  } cases[] = {
      {{"1", "2", "3"}, "2", AlbumTrackPlace{1, 1, 2, 3}},
      {{"1-1", "1-2", "2-1", "2-2", "2-3"}, "2-1", AlbumTrackPlace{2, 2, 1, 3}},
      {{"1-1", "1-2", "2-1", "2-2", "2-3"}, "1-2", AlbumTrackPlace{1, 2, 2, 2}},
      {{"CD1-01", "cd1-02", "CD2.01"}, "CD2.01", AlbumTrackPlace{2, 2, 1, 1}},
      {{"CD1-01", "cd1-02", "CD2.01"}, "cd1-02", AlbumTrackPlace{1, 2, 2, 2}},
      {{"CD3", "CD-3"}, "CD3", std::nullopt},  // both read as track 3
      {{"CD3", "4"}, "CD3", AlbumTrackPlace{1, 1, 3, 4}},
      {{"1-1", "1-2", "3"}, "3", std::nullopt},             // mixed disc numbering
      {{"1", "01"}, "1", std::nullopt},                     // both are track 1
      {{"0", "1", "2"}, "1", std::nullopt},                 // track 0
      {{"0-1", "1-1"}, "1-1", std::nullopt},                // disc 0
      {{"1", "2", "5"}, "5", AlbumTrackPlace{1, 1, 5, 5}},  // gaps are allowed
      {{"1", "1", "2"}, "2", AlbumTrackPlace{1, 1, 2, 2}},  // repeats count once
      {{"A1", "A2", "B1", "B2", "B3"}, "B2", AlbumTrackPlace{1, 1, 4, 5}},
      {{"A1", "A2", "A3", "A4", "A5", "B1", "B2", "B3", "B4"}, "B4", AlbumTrackPlace{1, 1, 9, 9}},
      {{"A1", "A3"}, "A1", std::nullopt},        // a gap on side A
      {{"A1", "B1", "C1"}, "A1", std::nullopt},  // three sides
      {{"B1", "B2"}, "B1", std::nullopt},        // no side A
      {{"a1", "A1"}, "A1", std::nullopt},        // side A holds 1 twice
      {{"a1", "a2"}, "a2", AlbumTrackPlace{1, 1, 2, 2}},
      {{"A1", "2"}, "A1", std::nullopt},  // 2 is no side position
      {{" 1 ", "2\t"}, " 2", AlbumTrackPlace{1, 1, 2, 2}},
      {{"1", "2"}, "3", std::nullopt},
      {{}, "1", std::nullopt},
      {{"1", "99999999999999999999"}, "1", std::nullopt},  // a track no number holds
      {{"1-1", "99999999999999999999-2"}, "1-1", std::nullopt},
      {{"١", "2"}, "2", std::nullopt},  // an Arabic-Indic digit reads as no number
      {{"Side A"}, "Side A", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& p : c.positions) label += p + ",";
    EXPECT_EQ(trackPlace(c.positions, c.at), c.place) << label << " at " << c.at;
  }
}

LookupSongPlace songPlace(std::string title, std::optional<std::int64_t> length, bool mainAgrees,
                          std::int64_t disc, std::int64_t track) {
  return {std::move(title), length, AlbumTrackPlace{disc, 2, track, 12}, mainAgrees};
}

TEST(LookupTrackPlace, PlacesOnAnEditionNearestTheFileFirst) {
  const std::vector<LookupSongPlace> two = {songPlace("Song", 200, true, 1, 4),
                                            songPlace("Song", 260, true, 2, 4)};
  EXPECT_EQ(place(two, "song", "", 203.0), (AlbumTrackPlace{1, 2, 4, 12}));
  EXPECT_EQ(place(two, "song", "", 258.0), (AlbumTrackPlace{2, 2, 4, 12}));
  EXPECT_FALSE(place(two, "song", "", std::nullopt));  // both infinitely far: ambiguous
  EXPECT_FALSE(place(two, "song", "", 0.0));
  EXPECT_FALSE(place(two, "other", "", 203.0));
}

TEST(LookupTrackPlace, TheMainReleaseMustAgreeWithTheChosenPlace) {
  // Equally near, only one agreed: that one.
  EXPECT_EQ(place({songPlace("Song", 200, false, 1, 4), songPlace("Song", 206, true, 2, 5)}, "song",
                  "", 203.0),
            (AlbumTrackPlace{2, 2, 5, 12}));
  // The nearest lacks agreement: absent, even if a farther one has it.
  EXPECT_FALSE(place({songPlace("Song", 202, false, 1, 4), songPlace("Song", 260, true, 2, 5)},
                     "song", "", 203.0));
  // Without lengths a single agreed place is enough.
  EXPECT_EQ(place({songPlace("Song", std::nullopt, true, 1, 7)}, "song", "", std::nullopt),
            (AlbumTrackPlace{1, 2, 7, 12}));
}

TEST(LookupTrackPlace, TheWantedVersionFirstElseAnyVersion) {
  const std::vector<LookupSongPlace> both = {songPlace("Song", 200, true, 1, 4),
                                             songPlace("Song (Live)", 260, true, 2, 9)};
  EXPECT_EQ(place(both, "song", "live", 203.0), (AlbumTrackPlace{2, 2, 9, 12}));
  EXPECT_EQ(place({both[0]}, "song", "live", 203.0), (AlbumTrackPlace{1, 2, 4, 12}));
}

}  // namespace
}  // namespace orv
