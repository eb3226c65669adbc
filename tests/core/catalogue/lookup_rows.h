// Test rows for the catalogue mapping tests: the hits, song rows and album
// rows that the worked examples talk about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/lookup_hit.h"

namespace orv::test {

// The defaults give a complete row, so a test names just the group and whatever it is about.
inline LookupAlbumRow albumRow(std::string group, std::string title = "Nordljus",
                               std::string credit = "Zoë Vale") {
  LookupAlbumRow row;
  row.group = std::move(group);
  row.title = std::move(title);
  row.credit = std::move(credit);
  row.mainFlags = "A";
  row.releases = 1;
  row.album = 1;
  return row;
}

// The two keys stay fixed whatever title is passed, so a row with another title still matches the
// key "sommarnatt". A test that needs other keys must set them on the returned row.
inline LookupSongRow songRow(std::string group, std::vector<std::int64_t> lengths,
                             std::int64_t releases, std::string title = "Sommarnatt") {
  LookupSongRow row;
  row.artistKey = "zoe vale";
  row.titleKey = "sommarnatt";
  row.group = std::move(group);
  row.lengths = std::move(lengths);
  row.releases = releases;
  row.title = std::move(title);
  row.credit = "Zoë Vale";
  return row;
}

inline LookupFilesMapping::Hit hit(std::string group, std::vector<std::int64_t> lengths,
                                   std::int64_t releases, std::string title = "Sommarnatt") {
  LookupFilesMapping::Hit h;
  // The song row takes a copy of group and the album row below takes the string itself. Moving it
  // here would leave the album row with a moved-from group, and the two rows would no longer
  // match.
  h.song = songRow(group, std::move(lengths), releases, std::move(title));
  h.album = albumRow(std::move(group));
  return h;
}

}  // namespace orv::test
