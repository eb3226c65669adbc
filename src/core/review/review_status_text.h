#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "review/review_display.h"
#include "review/review_display_list.h"

namespace orv {

// The fixed sentences of the review window's status line and of a row's
// status text. The controller decides when each is shown and supplies the
// counts and flags. Sentences are joined by two spaces; no function adds a
// leading or trailing space of its own.
namespace ReviewStatusText {

// The status of a row just written whose file the Music library manages.
inline constexpr std::string_view inMusicCaveat =
    "In your Apple Music library - click Sync to Music to see this change in Music.  "
    "iCloud Music sync may later revert it.";

// The end-of-run summary, e.g. "Done. 3 identified, 2 confident, 1 to
// review, 1 couldn't be identified." Counts use the locale's integer format
// with digit grouping; an empty locale name means the user's locale.
std::string done(std::int64_t identified, const std::vector<ReviewDisplay>& displays,
                 std::string_view localeName = {});
std::string done(std::int64_t identified, const ReviewDisplayList& displays,
                 std::string_view localeName = {});
// The line after an earlier text kept from before the run.
std::string done(std::string_view line, const std::optional<std::string>& after);

// What listening to the listed songs adds to the end-of-run line: the songs
// the recognition service did not answer for, the songs it answered for, and
// whether it refused the user's key.
struct HearingNote {
  std::int64_t unanswered = 0;
  std::int64_t answered = 0;
  bool keyRefused = false;
};
// The line with a sentence for a refused key and one for the songs that could
// not be heard ("Hearing was unavailable: …" when none was heard); the line
// as it is when every song was heard or none was asked.
std::string done(std::string_view line, const HearingNote& hearing,
                 std::string_view localeName = {});
// The line with the sentence that fanart refused the user's personal key,
// naming where another is entered.
std::string coverKeyRefused(std::string_view line);
// The line shown when songs are looked up again after the user saved a key.
std::string lookingUpAgain(std::int64_t songs, std::string_view localeName = {});

// What background work is still pending at the end of a run.
struct PendingWork {
  bool coversWait = false;  // the cover pass has unanswered searches to retry
  bool albumsWait = false;  // the album-check pass has unanswered checks to retry
  bool coversRun = false;   // the cover pass is still running
  bool albumsRun = false;   // the album-check pass is still running
  bool online = false;      // the network path is satisfied
  // The cover services did not answer and the cover pass gave them up.
  bool coversGivenUp = false;
};
// The line with at most one sentence about pending work. Waiting takes
// precedence over running. Cover services given up add a sentence of their
// own before it.
std::string done(std::string_view line, const PendingWork& pending);

// The line after applying several songs, with the sync hint when some of
// them are copies in the Music library.
std::string applied(std::string_view line, std::int64_t inMusic);
// The line after applying one row whose song is a copy in the Music library.
std::string rowApplied(std::string_view title);
std::string synced(std::int64_t covers, std::int64_t details);
// The status of a skipped row: absent unless it had failed before.
std::optional<std::string> skippedLine(bool failedBefore, const std::optional<std::string>& reason);
bool countsAsIdentified(bool ready, bool applied, bool skippedFromReady, bool recognized);

}  // namespace ReviewStatusText
}  // namespace orv
