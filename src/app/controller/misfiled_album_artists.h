#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/review_item.h"

// Album groups whose files carry a various-artists album artist ("Various
// Artists", "VA", ...) although the group is one artist's album: the fix
// stages that artist as album artist, without the compilation flag, in the
// rows' proposals. Nothing is written until the user applies the rows.
namespace orv::MisfiledAlbumArtists {

// The key rows are grouped by for the fixes: the album-name key of the row's
// heading facts, or, for a row without facts, a private key of its own that
// never equals an album-name key.
std::string fixGroupKey(const ReviewItem& item);

// The album artist the fix would stage for the rows of one group, or absent.
std::optional<std::string> nameIn(const std::vector<const ReviewItem*>& rows);

// The album artist the fix would stage for `item`, judged over the ready rows
// of its group (the row alone when none is ready).
std::optional<std::string> nameFor(const std::vector<std::shared_ptr<ReviewItem>>& items,
                                   const ReviewItem& item);

// Stages the fix in every ready row that needs it, re-settling each staged
// proposal with `settle`; answers the number of rows staged.
std::size_t stage(const std::vector<std::shared_ptr<ReviewItem>>& items,
                  const std::function<void(ReviewItem&)>& settle);

// The rows whose staged fix still waits for Apply: ready, and not changed by
// a pick, an edit or a consolidation since.
std::size_t waitingCount(const std::vector<std::shared_ptr<ReviewItem>>& items);

// The line that tells of `count` (at least 1) staged rows; the end-of-run
// summary follows it while they wait.
std::string flaggedLine(std::size_t count);

}  // namespace orv::MisfiledAlbumArtists
