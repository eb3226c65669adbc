#pragma once

#include <optional>

#include "controller/match_review_controller.h"
#include "model/artwork.h"

namespace orv {

// Where a row's cover search ends, shared by the background cover pass and
// the cover fetched for a selected row: the landing of a result, the count of
// cut-offs, and the pass flags that word the end of the Done line.
// Interface thread only.
namespace CoverLanding {

// Sets a pass flag; a change rewrites a still-shown Done line, then pushes
// the status to the model. Setting the value it holds does nothing.
void setPassFlag(MatchReviewController& controller, MatchReviewController::PassFlag flag,
                 bool value);

// Writes the Done line anew when the status label still shows it.
void rewordDoneLineIfShown(MatchReviewController& controller);

// Whether `item` is still a row of the list (not a removed or replaced one).
bool isListed(const MatchReviewController& controller, const ReviewItem& item);

// Counts one cut-off of the row's cover search while the network path is
// satisfied (offline cut-offs never give a row up); answers the count.
int countCutOff(MatchReviewController& controller, ReviewItem& item);

// Lands a search result on a listed row without a pick and without a found
// cover (otherwise nothing happens): the cover, the search ended (cut off or
// not), the album covers aligned again, the Done line rewritten when shown,
// and a coalesced model push.
void endCoverSearch(MatchReviewController& controller, ReviewItem& item,
                    const std::optional<Artwork>& art, bool cutOff);

// Lands, as endCoverSearch does, a search that asked no one because no cover
// service may be asked: no cover, not cut off, and nothing asked again.
void endUnaskedCoverSearch(MatchReviewController& controller, ReviewItem& item);

// Closes a row inside the cover pass: a cut-off search without a cover on a
// listed row without pick or cover is counted, and below its third count the
// row is handed back for a later pass (answers true). Otherwise the result
// lands (answers false).
bool endCoverPassSearch(MatchReviewController& controller, ReviewItem& item,
                        const std::optional<Artwork>& art, bool cutOff);

}  // namespace CoverLanding
}  // namespace orv
