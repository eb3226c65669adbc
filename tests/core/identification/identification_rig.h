#pragma once

// What the identification tests share: a fingerprint engine of a fixed
// length, stand-ins for the stage groups after stage 3 that keep the run each
// one received, and a service over the scripted recogniser and music
// database.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "identification/hint_stages.h"
#include "identification/identification_run.h"
#include "identification/identification_service.h"
#include "identification/shazam_primary_stages.h"
#include "recognition/fingerprint_engine.h"
#include "testlib/candidate_records.h"
#include "testlib/scripted_music_database.h"
#include "testlib/scripted_recognizer.h"

namespace orv::test {

inline constexpr const char* kSongPath = "/music/Blue Morning.mp3";

// The tags of the song at kSongPath.
inline TagSet songTags() {
  TagSet tags;
  tags.title = "Blue Morning";
  tags.artist = "The Lanterns";
  tags.album = "Night Songs";
  return tags;
}

struct FixedLength final : FingerprintEngine {
  explicit FixedLength(double seconds) : seconds(seconds) {}
  double seconds;
  Fingerprint fingerprint(const std::string&) const override { return {seconds, ""}; }
};

// Stands in for the later stage groups: each records its name and a copy of
// the run it was handed; the final stages leave no row and the no-lead
// fallback answers a row that proposes nothing.
struct WatchedStages {
  std::vector<std::string> entered;
  std::optional<IdentificationRun> atTitleSearch;
  std::optional<IdentificationRun> atAlbumStages;
  std::optional<IdentificationRun> atNoLeadFallback;

  ShazamPrimaryStages stages() {
    return {
        .titleSearch =
            [this](IdentificationRun& run) {
              entered.push_back("titleSearch");
              atTitleSearch = run;
            },
        .albumStages =
            [this](IdentificationRun& run) {
              entered.push_back("albumStages");
              atAlbumStages = run;
            },
        .finalStages =
            [this](IdentificationRun&) -> std::optional<IdentificationService::ReviewRow> {
          entered.push_back("finalStages");
          return std::nullopt;
        },
        .noLeadFallback =
            [this](IdentificationRun& run) {
              entered.push_back("noLeadFallback");
              atNoLeadFallback = run;
              return run.rowProposingNothing({}, std::nullopt);
            },
    };
  }
};

struct IdentificationRig {
  explicit IdentificationRig(double seconds = 203) {
    service.fingerprintEngine = std::make_shared<FixedLength>(seconds);
    service.musicBrainzSearch = db;
    service.shazam = recognizer;
  }

  // The recognition-first identification with the watched stages.
  IdentificationService::ReviewRow identify(const TagSet& current = {}) {
    const Fingerprint fingerprint = service.fingerprintEngine->fingerprint(kSongPath);
    return service.identifyShazamPrimary(kSongPath, current, fingerprint, *recognizer, *db,
                                         watched.stages());
  }

  // A run as the stages after stage 1 see it.
  IdentificationRun runWith(std::vector<ShazamHint> usable, TagSet current = {}) {
    IdentificationRun run;
    run.url = kSongPath;
    run.current = std::move(current);
    run.fingerprint = service.fingerprintEngine->fingerprint(kSongPath);
    run.mb = db.get();
    run.usableHints = std::move(usable);
    if (!run.usableHints.empty()) run.leadHint = run.usableHints.front();
    run.window = HintStages::searchWindow(run.fingerprint.duration);
    return run;
  }

  void scriptISRC(const std::string& isrc, std::vector<Candidate> hits) {
    db->script<std::vector<Candidate>>("lookupByISRC").on(isrc, std::move(hits));
  }
  void scriptRecording(const std::string& id, std::optional<Candidate> full) {
    db->script<std::optional<Candidate>>("lookupRecording").on(id, std::move(full));
  }
  void scriptSearch(const std::string& arguments, std::vector<Candidate> hits) {
    db->script<std::vector<Candidate>>("searchRecordings").on(arguments, std::move(hits));
  }

  std::shared_ptr<ScriptedMusicDatabase> db = std::make_shared<ScriptedMusicDatabase>();
  std::shared_ptr<ScriptedRecognizer> recognizer = std::make_shared<ScriptedRecognizer>();
  IdentificationService service;
  WatchedStages watched;
};

inline std::vector<std::string> recordingIDs(const std::vector<Candidate>& candidates) {
  std::vector<std::string> ids;
  for (const Candidate& c : candidates) ids.push_back(c.recordingID);
  return ids;
}

inline std::vector<std::string> groupIDs(const Candidate& candidate) {
  std::vector<std::string> ids;
  for (const ReleaseGroupRef& g : candidate.releaseGroups) ids.push_back(g.id);
  return ids;
}

}  // namespace orv::test
