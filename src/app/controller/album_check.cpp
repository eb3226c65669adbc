#include "controller/album_check.h"

#include <memory>

#include "identification/identification_service.h"
#include "matching/album_choice.h"
#include "matching/album_recovery.h"
#include "support/task_context.h"
#include "support/text.h"
#include "web/network_reach.h"

namespace orv::AlbumCheck {

namespace {

bool isTrue(const std::optional<bool>& flag) {
  return flag.value_or(false);
}

}  // namespace

bool needsCheck(const std::vector<CandidateSelection::ScoredCandidate>& options,
                const TagSet& current) {
  if (options.empty()) return false;
  const std::optional<ReleaseGroupRef> best =
      CandidateSelection::bestReleaseGroup(options.front().candidate.releaseGroups, current.album);
  if (!best) return true;
  if (!best->primaryType || text::lowercased(*best->primaryType) != "album") return true;
  if (!best->secondaryTypes.empty()) return true;
  return isTrue(best->isBootleg) || isTrue(best->isLaterEditionOnly) ||
         isTrue(best->isVariousArtists) || isTrue(best->isCreditedToOtherArtist) ||
         isTrue(best->isLateAlbum);
}

std::optional<Question> question(const std::vector<CandidateSelection::ScoredCandidate>& options,
                                 const TagSet& current) {
  const Candidate* first = options.empty() ? nullptr : &options.front().candidate;
  std::optional<std::string> title = first && first->title ? first->title : current.title;
  std::optional<std::string> artist =
      first && first->artistCredit ? first->artistCredit : current.artist;
  if (!title || !artist) return std::nullopt;
  Question q{*title, *artist, {}};
  q.alternateTitles = AlbumRecovery::alternateTitles(options, q.title, q.artist);
  return q;
}

Answer lookUp(const Question& question, MusicBrainzAlbumBrowsing* browser) {
  auto record = std::make_shared<NetworkReach::Box>();
  Answer answer;
  {
    NetworkReach::Binding binding(record);
    if (browser && !TaskContext::isCancelled()) {
      answer.albums = AlbumRecovery::recover(question.title, question.artist,
                                             question.alternateTitles, *browser, kMaxAlbumChecks);
    }
  }
  answer.failure = record->firstFailure();
  answer.answered = record->gotAnswer();
  return answer;
}

std::optional<std::vector<CandidateSelection::ScoredCandidate>> withFoundAlbums(
    const std::vector<CandidateSelection::ScoredCandidate>& options,
    const std::vector<AlbumRef>& found, const std::string& title, const std::string& artist,
    const std::optional<std::string>& keptAlbum) {
  if (found.empty()) return std::nullopt;
  std::vector<CandidateSelection::ScoredCandidate> additions;
  additions.reserve(found.size());
  for (const AlbumRef& album : found) {
    additions.push_back(AlbumRecovery::option(album, title, artist));
  }
  auto merged = IdentificationService::appendingAlbumOptions(additions, options, keptAlbum);
  if (merged.size() <= options.size()) return std::nullopt;
  return merged;
}

}  // namespace orv::AlbumCheck
