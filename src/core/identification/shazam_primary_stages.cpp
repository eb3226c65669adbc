/*
 * Runs one file's identification as a chain over a single IdentificationRun, handed by reference
 * from group to group. Hints come first, then the ISRC pool, whose verdict decides whether the
 * title search runs; the album and final stages follow in either case.
 */
#include "identification/shazam_primary_stages.h"

#include "identification/album_stages.h"
#include "identification/final_stages.h"
#include "identification/hint_stages.h"
#include "identification/isrc_pool_stages.h"
#include "identification/no_lead_fallback.h"
#include "identification/title_search_stages.h"

namespace orv {

const ShazamPrimaryStages& ShazamPrimaryStages::standard() {
  static const ShazamPrimaryStages stages{
      .titleSearch = TitleSearchStages::run,
      .albumStages = AlbumStages::run,
      .finalStages = FinalStages::row,
      .noLeadFallback = NoLeadFallback::row,
  };
  return stages;
}

ShazamPrimaryStages::Row ShazamPrimaryStages::row(IdentificationRun& run,
                                                  const ShazamRecognizing& shazam) const {
  HintStages::listen(run, shazam);
  if (!HintStages::chooseLead(run)) return noLeadFallback(run);

  IsrcPoolStages::poolISRCs(run);
  if (IsrcPoolStages::judgePool(run) == IsrcPoolStages::Next::titleSearch) titleSearch(run);
  albumStages(run);
  // An empty answer falls through to the fallback, the same one used without a lead hint.
  if (std::optional<Row> last = finalStages(run)) return std::move(*last);
  return noLeadFallback(run);
}

}  // namespace orv
