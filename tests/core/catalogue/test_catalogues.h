/*
 * Builds ready-made test catalogues by chaining album, song and alias calls on a fresh
 * CatalogueFolder, so no state is shared between tests. Two helpers fill album rows: one with
 * fixed counts, the other with a release count the caller chooses. A song row points to its album
 * by the group string, and an alias points to its artist by the name used in the song rows, so
 * both must be spelled alike on the two sides. Tests lean on the exact lengths, positions and
 * release counts, so a changed number here can change their results.
 */
#pragma once

// The catalogues several catalogue tests use, and the fuzz target's seeds are
// made of: realistic names and titles (accents, "&", featured artists,
// Japanese titles, a various-artists compilation), multi-disc positions and
// vinyl sides.

#include <cstdint>
#include <string>
#include <utility>

#include "testlib/catalogue_folder.h"

namespace orv::test {

// Both counts are fixed at 4, so albums built here differ in name, date and flags and not in how
// widely they were released. The designated initialisers must stay in the order in which the
// struct declares its fields.
inline CatalogueAlbum searchAlbum(std::string group, std::string title, std::string credit,
                                  std::string date = "2019", std::string flags = "A") {
  return {.group = std::move(group),
          .title = std::move(title),
          .credit = std::move(credit),
          .date = std::move(date),
          .flags = std::move(flags),
          .releases = 4,
          .album = 4};
}

// The release count is a parameter because places() sets it against the release count of the
// album's songs. The album field is left at its default here, unlike in searchAlbum.
inline CatalogueAlbum placedAlbum(std::string group, std::string title, std::int64_t releases,
                                  std::string flags = "A", std::string credit = "Zoë Vale") {
  return {.group = std::move(group),
          .title = std::move(title),
          .credit = std::move(credit),
          .date = "2019",
          .flags = std::move(flags),
          .releases = releases};
}

// Mira & Oskar's vinyl album and a duet with Zoë Vale; Zoë Vale's studio and
// live albums; a Japanese title of hers.
inline CatalogueFolder duets() {
  // Sommarnatt appears three times: the duet at 215 s, the studio take at 216 s and the live take
  // at 251 s. The first two lie one second apart, so length hardly separates them and the artist
  // or the group has to. The positions cover vinyl sides (B2), disc and track (2-07) and a bare
  // track number.
  return CatalogueFolder()
      .album(searchAlbum("rg-hamnen", "Hamnen", "Mira & Oskar", "1978-05"))
      .album(searchAlbum("rg-nordljus", "Nordljus", "Zoë Vale", "2019-03-01"))
      .album(searchAlbum("rg-cirkus", "Live på Cirkus", "Zoë Vale", "2020", "AL"))
      .album(searchAlbum("rg-tokyo", "東京の夜 (Tokyo Nights)", "Zoë Vale", "2022"))
      .song({.artist = "Mira & Oskar",
             .title = "Fyren",
             .group = "rg-hamnen",
             .position = "A1",
             .lengths = {187},
             .releases = 4,
             .date = "1978-05"})
      .song({.artist = "Mira & Oskar",
             .title = "Sommarnatt",
             .group = "rg-hamnen",
             .position = "B2",
             .lengths = {215},
             .releases = 2,
             .date = "1978-05",
             .credit = "Mira & Oskar feat. Zoë Vale"})
      .song({.artist = "Zoë Vale",
             .title = "Sommarnatt",
             .group = "rg-nordljus",
             .position = "1-03",
             .lengths = {216},
             .releases = 4,
             .date = "2019-03-01"})
      .song({.artist = "Zoë Vale",
             .title = "Sommarnatt (Live)",
             .group = "rg-cirkus",
             .position = "2-07",
             .lengths = {251},
             .releases = 3,
             .date = "2020"})
      .song({.artist = "Zoë Vale",
             .title = "桜の歌",
             .group = "rg-tokyo",
             .position = "1",
             .lengths = {201},
             .releases = 1,
             .date = "2022"});
}

// The Hollow's songs, found also under its other names.
inline CatalogueFolder aliases() {
  // Ihåliga stands for two artists, and both have a Granar with equal release counts and lengths
  // of 240 s and 242 s, so a look-up by that name can reach either one. The songs carry no
  // position.
  return CatalogueFolder()
      .album(searchAlbum("rg-skog", "Skog", "The Hollow"))
      .album(searchAlbum("rg-kust", "Kust", "Hollow Pines"))
      .song({.artist = "The Hollow",
             .title = "Granar",
             .group = "rg-skog",
             .lengths = {240},
             .releases = 5})
      .song({.artist = "Hollow Pines",
             .title = "Granar",
             .group = "rg-kust",
             .lengths = {242},
             .releases = 5})
      .alias("Ihåliga", "The Hollow")
      .alias("Ihåliga", "Hollow Pines")
      .alias("Holow", "The Hollow", "search hint");
}

// Mira & Oskar's vinyl album with the song rows of both sides, and a
// two-disc album of Zoë Vale with an edition's song places.
inline CatalogueFolder places() {
  CatalogueFolder catalogue;
  // The flags are spelled out, though "A" is the default, because the credit comes after them in
  // the parameter list.
  CatalogueAlbum hamnen = placedAlbum("rg-hamnen", "Hamnen", 4, "A", "Mira & Oskar");
  catalogue.album(hamnen);
  // With three tracks on side A, B2 counts as track 3 + 2 = 5 of 5 in one running order. Leaving
  // out A2 would make a gap on side A, and then no place could be worked out for either side.
  const std::pair<const char*, const char*> sides[] = {
      {"A1", "Fyren"}, {"A2", "Måsar"}, {"A3", "Ebb"}, {"B1", "Flod"}, {"B2", "Sommarnatt"}};
  for (const auto& [position, title] : sides) {
    catalogue.song({.artist = "Mira & Oskar",
                    .title = title,
                    .group = "rg-hamnen",
                    .position = position,
                    .lengths = {200},
                    .releases = 4});
  }
  // A song on 7 releases of an album of 4: no place can be trusted.
  catalogue.album(placedAlbum("rg-odd", "Udda", 4, "A", "Mira & Oskar"))
      .song({.artist = "Mira & Oskar",
             .title = "Fyren",
             .group = "rg-odd",
             .position = "1",
             .lengths = {200},
             .releases = 7});
  // Three releases, the same number as the Sommarnatt row below, in contrast to the 7 against 4 of
  // Udda.
  CatalogueAlbum nordljus = placedAlbum("rg-nordljus", "Nordljus", 3);
  // The numbers in braces are disc, discs, track and tracks. Both Sommarnatt entries are track 4,
  // on disc 1 of 2 and disc 2 of 2, so the file's length has to choose: 203 s is 3 s from the
  // first and 57 s from the second. The last flag says whether the main release agrees with the
  // place; the live song lacks that.
  nordljus.places = {{"Sommarnatt", 200, {1, 2, 4, 10}, true},
                     {"Sommarnatt", 260, {2, 2, 4, 8}, true},
                     {"Vinterljus (Live)", 241, {2, 2, 1, 8}, false}};
  catalogue.album(nordljus).song({.artist = "Zoë Vale",
                                  .title = "Sommarnatt",
                                  .group = "rg-nordljus",
                                  .position = "1-04",
                                  .lengths = {200},
                                  .releases = 3});
  return catalogue;
}

// Zoë Vale on her album and a various-artists compilation, with names that
// stand for hers.
inline CatalogueFolder nordljus() {
  // The same song is on both albums, at 215 s and 214 s, so length does not tell the artist's own
  // album from the compilation; the flags, the various mark and the release counts (4 against 2)
  // do. Zoe Wale is marked as a search hint, while the other two names leave the alias type at its
  // default.
  return CatalogueFolder()
      .album({.group = "rg-nordljus",
              .title = "Nordljus",
              .credit = "Zoë Vale",
              .date = "2019-03-01",
              .flags = "A",
              .releases = 4})
      .album({.group = "rg-samling",
              .title = "Nordic Nights Vol. 2",
              .credit = "Various Artists",
              .various = true,
              .date = "2020",
              .flags = "AC",
              .releases = 2})
      .song({.artist = "Zoë Vale",
             .title = "Sommarnatt",
             .group = "rg-nordljus",
             .position = "1-03",
             .lengths = {215},
             .releases = 4,
             .date = "2019-03-01"})
      .song({.artist = "Zoë Vale",
             .title = "Sommarnatt",
             .group = "rg-samling",
             .position = "7",
             .lengths = {214},
             .releases = 2,
             .date = "2020-06"})
      .alias("Zoe Wale", "Zoë Vale", "search hint")
      .alias("Z. Vale", "Zoë Vale")
      .alias("ZV", "Zoë Vale");
}

}  // namespace orv::test
