#pragma once

// The application's look-up stack for the controller tests, with the music
// database and the cover and store services on loopback servers.

#include <memory>

#include "controller/match_review_controller.h"
#include "pipeline/network_path.h"
#include "support/clock.h"
#include "testlib/http_test_server.h"

namespace orv::test {

// The settings of the application's stack, every web host pointed at the
// servers, paced and timed on `clock`.
inline MatchPipeline::Settings loopbackPipelineSettings(
    const std::shared_ptr<SettingsStore>& settings, const HttpTestServer& musicDatabase,
    const HttpTestServer& covers, Clock& clock, std::shared_ptr<const NetworkPath> path) {
  MatchPipeline::Settings s = MatchReviewController::pipelineSettings(settings);
  s.musicBrainz.baseURL = musicDatabase.url("");
  s.coverServices.fanartBaseURL = covers.url("");
  s.coverServices.coverArtArchiveBaseURL = covers.url("");
  s.coverServices.storeBaseURL = covers.url("");
  s.clock = &clock;
  s.allowLoopbackHttp = true;
  s.networkPath = std::move(path);
  return s;
}

}  // namespace orv::test
