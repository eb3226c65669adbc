#pragma once

#include <optional>
#include <string>
#include <vector>

#include "controller/review_item.h"
#include "review/review_field_change.h"
#include "review/review_match_state.h"

// What applying a row would change in its file, field by field, and the note
// a row shows when nothing would. The texts are whole; the row view shortens
// them to fit.
namespace orv::ReviewChanges {

// The text as given when it is present and not blank (spaces and tabs),
// otherwise "- none -".
std::string displayValue(const std::optional<std::string>& value);

// The size part of a picture's wording: "600×600 " (with the space), or
// empty when a side is unknown.
std::string sizeText(const Artwork& picture);

// The tag entries in their fixed order, then the cover entries.
std::vector<ReviewFieldChange> reviewChanges(const ReviewItem& item);

// The note in place of an empty change list, by the row's status. The
// second form takes the row's match state when the caller has it.
std::optional<std::string> reviewEmptyDiffNote(const ReviewItem& item);
std::optional<std::string> reviewEmptyDiffNote(const ReviewItem& item, ReviewMatchState state);

}  // namespace orv::ReviewChanges
