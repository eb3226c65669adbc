#pragma once

#include "identification/identification_run.h"

// Stage 11 of the recognition-first identification: the album cut. A pick
// with no album home of its own, for a file tagged as a numbered track of the
// heard title, is looked for as a cut on one of the artist's plain studio
// albums at the file's track number. The album stages hand over to it at the
// end of stage 10 when the album-cut test holds; the stage makes that test
// again itself, so it is safe to enter on any road.
namespace orv::AlbumCutStages {

// Empties the album-cut copy; when the entry test holds, searches the file's
// title and artist on studio albums (window, 100), completes the three album
// cuts closest in length in turn, and asks each completed copy within 7 s of
// the file for its place on each of its plain albums until one sits at the
// file's track number: that completed copy is the album-cut copy. A placed
// copy goes through the later-edition marking and stays only while a plain
// album is left. Writes a bound reason box's album cut once past the entry
// test, and always ends by ranking the run's options as stage 10 does
// (AlbumHomeStages::options).
//
// At most one search, three look-ups, one place question per plain album
// reached, and the marking's own questions; cancellation skips each of them.
void run(IdentificationRun& run);

}  // namespace orv::AlbumCutStages
