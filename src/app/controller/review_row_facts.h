#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "controller/review_item.h"
#include "model/artwork.h"
#include "recognition/non_music_heuristic.h"
#include "review/review_match_state.h"

// What the review list decides about one item before it words anything: the
// match state, whether the match confirms the file's tags, whether the file
// is already right, the non-music test. Everything here reads the item (and
// through its facts fills the item's picture memos) on the interface thread.
namespace orv::ReviewRowFacts {

// The placeholder of a row without artist.
inline constexpr std::string_view unknownArtist = "(unknown)";

// The first text that is present and not blank (spaces and tabs), returned
// as given; none when every text is absent or blank.
std::optional<std::string> firstNonEmpty(std::initializer_list<std::optional<std::string>> texts);

// The file name without its extension.
std::string fileStem(const ReviewItem& item);

// The name by which messages name a song: the proposed title, else the file's
// title (both trimmed of spaces and tabs), else the file name without its
// extension.
std::string songName(const ReviewItem& item);

// At least one picture with an image that is not a file icon.
bool showsPicture(const std::vector<Artwork>& pictures);

// The match confirms the file's present tags: a confident verdict, a pick by
// the user, or a preselected pick that the song's length and album, or the
// recognition hint, bear out.
bool confirmsAlreadyTagged(const ReviewItem& item);

// A chosen cover, a found cover, or a picture in the file.
bool hasCover(const ReviewItem& item);

// Applying would change the file's pictures: a cover added, replaced or
// chosen, or repeated copies dropped.
bool picturesWritePending(const ReviewItem& item);

// The facts of the row's cover search.
ReviewMatchState::CoverSearchFacts coverSearchFacts(const ReviewItem& item);

// A ready row with nothing to write that has a cover, or none to be found.
bool isAlreadyFullyTagged(const ReviewItem& item);

// The test that sets aside songs that look like clips rather than music.
NonMusicHeuristic::Verdict nonMusicVerdict(const ReviewItem& item);

// Taken by "Apply all confident" on its own: ready, not consolidated, no
// pick, no user change, and qualifying.
bool eligibleForGlobalApplyAll(const ReviewItem& item);

// The row's match state.
ReviewMatchState reviewState(const ReviewItem& item);

}  // namespace orv::ReviewRowFacts
