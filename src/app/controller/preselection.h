#pragma once

#include "controller/review_item.h"

// Whether the review controller picks a row's first match on the user's
// behalf: a row left without a confident verdict whose first option is
// plainly the song the file already names, or the song the recognition
// service heard, in the same version.
namespace orv::Preselection {

// `flaggedNotMusic`: the row looks like something other than music.
bool preselects(const ReviewItem& item, bool flaggedNotMusic);

}  // namespace orv::Preselection
