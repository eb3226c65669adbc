#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/review_item.h"
#include "model/artwork.h"
#include "musicbrainz/candidate.h"
#include "pipeline/match_pipeline.h"
#include "web/network_reach.h"

namespace orv {

// The default cover of one row: the cover fetcher's cover for a candidate,
// checked against the file's own pictures, its look warmed for later
// comparisons. The inputs are taken from the row on the interface thread;
// the fetch runs on a worker.
class RowCoverFetch {
 public:
  struct Inputs {
    Candidate candidate;
    std::optional<std::string> albumHint;      // the file's album
    std::optional<std::string> proposedAlbum;  // the row's proposed album
    std::optional<std::string> albumOwner;
    bool allowSmallCover = false;  // the file has no picture of its own
    std::vector<Artwork> fileCovers;
  };

  // What the web clients met during one fetch.
  struct Reach {
    bool failed = false;    // a transfer failed (not a cancellation)
    bool answered = false;  // some service answered
    bool coverNoAnswer = false;
  };

  static Inputs inputs(const ReviewItem& item, const Candidate& candidate);

  // Fetches with a fresh network record bound and answers the cover with what
  // the record holds afterwards. Worker thread; cancelled by the calling
  // task's stop token.
  static std::pair<std::optional<Artwork>, Reach> fetch(const MatchPipeline& pipeline,
                                                        const Inputs& inputs);
};

}  // namespace orv
