/*
 * Words the progress box of a bulk run, choosing each sentence by whether songs are being written
 * or put back; the functions keep no state, and the title's wording is left to ApplyPolicy.
 */
#include "controller/song_run_box.h"

#include "controller/apply_policy.h"
#include "support/numbers.h"

namespace orv::SongRunBoxTexts {

std::string title(bool undo, std::int64_t total) {
  return ApplyPolicy::progressTitle(undo, total);
}

std::string info(bool undo) {
  return undo ? "Stop ends after the song being put back.  Undo again puts back the rest."
              : "Stop ends after the song being written.  The songs already changed can be "
                "undone.";
}

std::string stopTooltip(bool undo) {
  return undo ? "Stop after the song being put back" : "Stop after the song being written";
}

std::string count(std::int64_t done, std::int64_t total) {
  return numbers::format(done) + " of " + numbers::format(total) + " songs";
}

}  // namespace orv::SongRunBoxTexts
