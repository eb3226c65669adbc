#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "musicbridge/music_records.h"

// The tab-separated manifests that carry many jobs to one Music script run:
// UTF-8, one line per job, lines joined by LF with none after the last.
// Cells are not quoted, so a cell that holds a tab or a line break would
// move the cells after it or start a row of its own: a job with such a cell
// is left out and never reaches Music.
namespace orv::MusicManifest {

inline constexpr std::string_view artworkPrefix = "ov-sync-";
inline constexpr std::string_view detailsPrefix = "ov-details-";

// prefix + a new UUID (upper case) + ".tsv".
std::string fileName(std::string_view prefix);

// "ID<TAB>image path" per job.
std::string artworkText(const std::vector<MusicArtworkJob>& jobs);
// "ID<TAB>field<TAB>value" per job, in job order.
std::string detailsText(const std::vector<MusicDetailsJob>& jobs);

}  // namespace orv::MusicManifest
