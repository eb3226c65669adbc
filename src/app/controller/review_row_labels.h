#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/review_item.h"
#include "musicbrainz/candidate.h"
#include "review/review_display.h"
#include "review/review_match_state.h"

// The words and numbers a review row shows beside its changes: the
// confidence pill's percent and tooltip, the match menu, the status line, the
// recognition badge and the titles of the album and compilation buttons.
namespace orv::ReviewRowLabels {

// The tooltip of a row set aside as a short clip.
inline constexpr std::string_view shortClipTooltip =
    "This looks like a short clip - an alarm, ringtone, voice memo, or a brief snippet of a song - "
    "rather than a full track to tag, so it was set aside and NOTHING was changed.  If you want it "
    "tagged anyway, dismiss this note and it will be treated as a normal unmatched file.";
// The status line of a row set aside as a short clip.
inline constexpr std::string_view shortClipLine =
    "Short clip - looks like an alarm, ringtone, or a snippet of a song, not a full track.  Set "
    "aside, nothing changed.";

struct Confidence {
  std::optional<std::int64_t> percent;
  std::optional<std::string> tooltip;

  friend bool operator==(const Confidence&, const Confidence&) = default;
};

// The pill's percent and tooltip: only for ready and applied rows whose
// match was heard (a text-search match shows none), and only above 0.
Confidence confidenceDisplay(const ReviewItem& item);

// The option is the automatic winner whose proposal the row keeps.
bool isAutomaticChoice(const ReviewItem& item, std::int64_t index, bool studioForced);

// The album text the match menu shows for an option; none outside the
// options.
std::optional<std::string> menuAlbum(const ReviewItem& item, std::int64_t index);

// One menu entry per option, in option order; none for a short clip.
std::vector<ReviewCandidate> matchMenu(const ReviewItem& item, ReviewMatchState state);

// The status text of the row.
std::optional<std::string> reviewStatusLine(const ReviewItem& item, ReviewMatchState state);

// What recognition heard, for a row whose match is not confident.
std::optional<std::string> reviewSourceBadge(const ReviewItem& item);

// The option the two override buttons act on: the pick (or the first
// option) of a confident row, the user's own pick otherwise; none outside
// the options.
std::optional<CandidateSelection::ScoredCandidate> buttonOption(const ReviewItem& item);

// "Use tagged album" or "Use original album"; none hides the button.
std::optional<std::string> albumOverrideButtonTitle(const ReviewItem& item);

// The candidate lands on an album of the song's own artist. Keeps its answer
// in the item until the proposed album or the candidate's albums or credit
// change.
bool landsOnOwnArtistsAlbum(ReviewItem& item, const Candidate& candidate);

// "Not a compilation" or "Mark as compilation"; none hides the button.
std::optional<std::string> compilationButtonTitle(ReviewItem& item);

}  // namespace orv::ReviewRowLabels
