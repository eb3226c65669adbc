/*
 * Looks files up one by one on behalf of MatchRun, which calls process for each URL. process binds
 * a fresh network record around identifyAndFill, which reads the tags, identifies the song and
 * then fails, waits or goes on to the filling steps and the cover. That record is what links the
 * stages: failures and answers noted in it during the look-up decide whether the song waits and
 * what the run is told.
 */
#include "pipeline/match_pipeline.h"

#include <exception>
#include <utility>

#include "artwork/cover_look.h"
#include "pipeline/database_address.h"
#include "support/path_parts.h"
#include "support/task_context.h"
#include "web/test_offline.h"

namespace orv {

MatchPipeline::MatchPipeline(Parts parts) : parts_(std::move(parts)) {}

void MatchPipeline::forgetAnswers() const {
  for (const auto& memory : parts_.answerMemories) memory->forgetAnswers();
}

void MatchPipeline::run(const std::vector<std::string>& urls,
                        const MatchRun::OnProgress& onProgress, const MatchRun::OnResult& onResult,
                        std::stop_token stop) const {
  // Declared before matchRun, and so destroyed after it, because path may refer to this object.
  const SettableNetworkPath alwaysOnline;
  const NetworkPath& path = parts_.networkPath ? *parts_.networkPath : alwaysOnline;
  MatchRun matchRun([this](const std::string& url) { return process(url); }, clock(), path);
  matchRun.run(urls, onProgress, onResult, std::move(stop));
}

ProcessedFile MatchPipeline::process(const std::string& url) const {
  auto record = std::make_shared<NetworkReach::Box>();
  std::optional<Outcome> outcome;
  {
    NetworkReach::Binding binding(record);
    TaskLocal<std::string>::Binding song(TestOffline::song, PathParts::fileName(url));
    if (parts_.databaseMissing && parts_.databaseMissing()) {
      record->noteFailure(UrlErrorCode::fileDoesNotExist, NetworkReach::Service::musicDatabase);
    }
    outcome = identifyAndFill(url, *record);
  }
  // Read after the inner block, when both bindings have ended and the look-up can add nothing more
  // to the record.
  return ProcessedFile{std::move(*outcome), record->gotAnswer(), record->firstDatabaseFailure()};
}

MatchPipeline::Outcome MatchPipeline::identifyAndFill(const std::string& url,
                                                      const NetworkReach::Box& reach) const {
  TagSet current;
  try {
    current = parts_.tagEngine->read(url);
  } catch (...) {
    // No tags were read, so none are reported; the later failures carry `current`.
    return Outcome{Outcome::Failed{failureText(std::current_exception()), std::nullopt}};
  }

  // Comes after the tags are read, so the failed song still has them, and before identify, so no
  // question is asked.
  if (parts_.refusedDatabaseAddress) {
    return Outcome{
        Outcome::Failed{DatabaseAddress::songReason(*parts_.refusedDatabaseAddress), current}};
  }

  std::optional<ReviewRow> identified;
  try {
    identified = parts_.identify(url, current);
  } catch (...) {
    return Outcome{Outcome::Failed{failureText(std::current_exception()), current}};
  }
  ReviewRow row = std::move(*identified);

  // Nothing answered, nothing was offered and the database failed: the song
  // waits for the connection instead of failing. One answer of any service,
  // one option or a confident verdict is enough to go on.
  const bool answered = reach.gotAnswer();
  // Read before the filling steps put further questions, so their answers or failures cannot sway
  // the decision to wait.
  const std::optional<UrlErrorCode> failure = reach.firstDatabaseFailure();
  if (!answered && row.options.empty() && failure && !row.verdict.isConfident) {
    // A fileDoesNotExist noted by process reads as unreachable while the system is online and as
    // offline otherwise.
    return Outcome{Outcome::Waiting{ConnectionWait::kind(*failure, systemOnline()), current}};
  }

  // Date and place need just a candidate, however unsure the verdict; the kept album's fix and the
  // genre also need a confident one.
  if (row.verdict.candidate) row = withAlbumDate(std::move(row));
  if (row.verdict.candidate) row = withTrackPlace(std::move(row));
  if (row.verdict.isConfident && row.verdict.candidate) {
    row = withKeptAlbumFix(std::move(row));
    row = withGenre(std::move(row));
  }
  // Once the task is cancelled the browser is not asked, and the field stays as the earlier steps
  // left it.
  if (parts_.albumBrowser && !TaskContext::isCancelled()) {
    row.keptOwnArtistsAlbum = keptOwnArtistsAlbum(row, *parts_.albumBrowser);
  }

  std::optional<Artwork> artwork;
  // Tested after the filling steps, since the diff they leave decides: a row that changes nothing
  // gets no cover search.
  if (row.verdict.isConfident && !row.diff.isEmpty() && row.verdict.candidate) {
    artwork = cover(row);
  }

  // The review list's picture rules test these pictures again and again on
  // the interface thread: compute their looks here, off it.
  std::vector<Artwork> pictures;
  if (artwork) pictures.push_back(*artwork);
  pictures.insert(pictures.end(), row.current.artworks.begin(), row.current.artworks.end());
  CoverLook::warm(pictures);

  // Worked out before the next line moves artwork away; a cover that was found outweighs a service
  // that stayed silent.
  const bool coverUnanswered = !artwork && reach.coverNoAnswer();
  return Outcome{Outcome::Identified{std::move(row), std::move(artwork), coverUnanswered}};
}

bool MatchPipeline::systemOnline() const {
  return !parts_.networkPath || parts_.networkPath->isOnline();
}

Clock& MatchPipeline::clock() const {
  return parts_.clock ? *parts_.clock : Clock::system();
}

}  // namespace orv
