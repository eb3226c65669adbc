/*
 * Measures a song, then lets one of two identifications answer its row. identify takes the
 * recognition-first road only when it is switched on and both the recogniser and the recording
 * search are present; otherwise OlderIdentification answers. The recognition-first overloads end
 * in the one that fills an IdentificationRun and passes it through the stages.
 */
#include "identification/identification_service.h"

#include "identification/identification_run.h"
#include "identification/older_identification.h"
#include "identification/shazam_primary_stages.h"
#include "support/task_context.h"

namespace orv {

IdentificationService::ReviewRow IdentificationService::ReviewRow::proposingNothing(
    std::string url, TagSet current, Fingerprint fingerprint,
    std::vector<CandidateSelection::ScoredCandidate> options,
    std::optional<ShazamHint> shazamHint) {
  ReviewRow row;
  row.url = std::move(url);
  // Copied before current is moved from on the next line; in the other order the proposal would
  // lose its tags.
  row.proposed = current;
  row.current = std::move(current);
  row.fingerprint = std::move(fingerprint);
  row.options = std::move(options);
  row.shazamHint = std::move(shazamHint);
  return row;
}

IdentificationService::ReviewRow IdentificationService::identify(const std::string& url,
                                                                 const TagSet& current) const {
  const Fingerprint fingerprint = fingerprintEngine->fingerprint(url);
  if (shazamPrimary && shazam && musicBrainzSearch) {
    return identifyShazamPrimary(url, current, fingerprint, *shazam, *musicBrainzSearch);
  }
  return OlderIdentification::row(*this, url, current, fingerprint);
}

IdentificationService::ReviewRow IdentificationService::identifyShazamPrimary(
    const std::string& url, const TagSet& current, const Fingerprint& fingerprint,
    const ShazamRecognizing& shazam, MusicBrainzSearching& mb) const {
  return identifyShazamPrimary(url, current, fingerprint, shazam, mb,
                               ShazamPrimaryStages::standard());
}

IdentificationService::ReviewRow IdentificationService::identifyShazamPrimary(
    const std::string& url, const TagSet& current, const Fingerprint& fingerprint,
    const ShazamRecognizing& shazam, MusicBrainzSearching& mb,
    const ShazamPrimaryStages& stages) const {
  IdentificationRun run;
  run.url = url;
  run.current = current;
  run.fingerprint = fingerprint;
  // The run only borrows both search objects, so they must outlive this call.
  run.mb = &mb;
  run.discogsSearch = discogsSearch.get();
  // Read from the calling thread's context, so this must run on the file's own thread.
  run.stop = TaskContext::currentStopToken();
  ReviewRow row = stages.row(run, shazam);
  // The stages set run.hearing while they work, so it is copied into the row only afterwards.
  row.hearing = run.hearing;
  return row;
}

}  // namespace orv
