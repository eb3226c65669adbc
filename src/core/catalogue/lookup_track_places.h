#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue/lookup_file_contents.h"
#include "musicbrainz/candidate.h"

// A song's disc and track on a catalogue album, from the release positions of
// the album's tracks or from the ready-made places of an album edition. Pure
// functions: whatever does not describe one running order without doubt
// answers absent.
namespace orv::LookupFilesMapping {

// The place of the track at position `at` among the positions of all tracks
// of one release: numbered positions ("7", "2-07", "2.07", "CD2-07", with or
// without disc numbers, but all alike) or vinyl sides ("A3", "B1": sides A
// and B, numbered 1 to n without gaps, side B following side A on disc 1).
// Absent for mixed or repeated numbering, a zero disc or track, a third side,
// or an `at` that names no position.
std::optional<AlbumTrackPlace> trackPlace(const std::vector<std::string>& positions,
                                          const std::string& at);

// The place among an edition's song places: those of the title key (of the
// wanted version when any is), the one nearest the file's playing time first,
// then those the main release agrees with, then by disc and track. Absent
// when the first does not have the main release's agreement, or when a second
// one with it lies as near.
std::optional<AlbumTrackPlace> place(const std::vector<LookupSongPlace>& onEdition,
                                     const std::string& titleKey, const std::string& version,
                                     std::optional<double> fileDuration);

}  // namespace orv::LookupFilesMapping
