// The genre look-up of the artwork fetcher: a paced song search in the store,
// remembered per search address and per artist, title and album.
#include "artwork/artwork_fetcher.h"
#include "artwork/store_song_search.h"
#include "support/task_context.h"
#include "support/trace_file.h"
#include "textkeys/artwork_text_keys.h"
#include "textkeys/candidate_text_keys.h"

namespace orv {
namespace {

// The pauses before the first, second and third attempt of one search.
constexpr double searchDelays[] = {0, 10, 30};

// A missing artist, title or genre is written as a dash, a missing album as an empty field.
// Nothing is written unless the trace variable yields a path.
void logGenre(const std::optional<std::string>& artist, const std::optional<std::string>& title,
              const std::optional<std::string>& album, const std::optional<std::string>& genre) {
  const auto path = TraceFile::path(ArtworkFetcher::genreTraceVariable);
  if (!path) return;
  TraceFile::appendLine(
      *path, {artist.value_or("-"), title.value_or("-"), album.value_or(""), genre.value_or("-")});
}

}  // namespace

std::optional<std::string> ArtworkFetcher::storeGenre(const Candidate& candidate,
                                                      const std::optional<std::string>& album) {
  const std::optional<std::string> artist =
      candidate.artists.empty() ? candidate.artistCredit
                                : std::optional<std::string>(candidate.artists.front());
  // Without a single named artist there is nothing to match songs against, so the search is
  // skipped and nothing is cached.
  const std::string fold = ArtworkSource::artistFoldKey(artist);
  if (fold.empty() || fold == "various artists") return std::nullopt;

  // The album is part of this key but not of the search address. Two albums with the same artist
  // and title therefore get separate genre entries while sharing one downloaded answer.
  const std::string key =
      fold + "|" + ArtworkSource::titleKey(candidate.title) + "|" + CandidateSelection::norm(album);
  {
    // The lock covers the cache look-up alone: songSearch takes the same mutex and may wait on the
    // network.
    std::lock_guard lock(mutex_);
    auto found = genreCache_.find(key);
    if (found != genreCache_.end()) return found->second;
  }
  const auto term = ArtworkSource::iTunesSongSearchTerm(artist, candidate.title);
  if (!term) return std::nullopt;
  const auto url = ArtworkSource::iTunesSongSearchURL(settings_.services, *term);
  if (!url) return std::nullopt;
  const auto data = songSearch(*url);
  // A failed search leaves before the cache is written, so a later call tries again.
  if (!data) return std::nullopt;

  const auto genre = ArtworkSource::decodeITunesSongGenre(
      *data, artist, static_cast<std::int64_t>(candidate.artists.size()), candidate.title, album);
  {
    std::lock_guard lock(mutex_);
    // The outcome of a readable answer is kept, even when it holds no genre for this song.
    genreCache_[key] = genre;
  }
  logGenre(artist, candidate.title, album, genre);
  return genre;
}

// Keeps answer bodies by address and drops the oldest insertion first; reading an entry does not
// renew its place.
std::optional<Bytes> ArtworkFetcher::songSearch(const std::string& url) {
  {
    std::lock_guard lock(mutex_);
    auto found = songSearchCache_.find(url);
    if (found != songSearchCache_.end()) return found->second;
  }
  auto data = storeSearch(url);
  if (!data) return std::nullopt;
  std::lock_guard lock(mutex_);
  // Two threads can miss the cache and fetch the same address. The second then only overwrites the
  // body, so the queue lists each cached address once and an eviction removes exactly one entry.
  if (songSearchCache_.insert_or_assign(url, *data).second) {
    songSearchOrder_.push_back(url);
    if (songSearchOrder_.size() > songSearchCacheLimit_) {
      songSearchCache_.erase(songSearchOrder_.front());
      songSearchOrder_.pop_front();
    }
  }
  return data;
}

std::optional<Bytes> ArtworkFetcher::storeSearch(const std::string& url) {
  for (double delay : searchDelays) {
    if (delay > 0) clock_.sleepFor(delay, TaskContext::currentStopToken());
    // Checked after the pause, which cancelling may cut short, and before the limiter, so a
    // cancelled task takes no turn there.
    if (TaskContext::isCancelled()) return std::nullopt;
    settings_.storeLimiter->acquire();
    const auto answer = fetchData(url, imageAccept, settings_.maxAnswerBytes);
    if (!answer) return std::nullopt;
    const int status = answer->response.status;
    if (status == 200) {
      // A body that does not read is a damaged answer, not "no genre": it is
      // kept nowhere, so the next look-up searches again.
      if (!ArtworkSource::ITunesResponse::decode(answer->body)) return std::nullopt;
      return answer->body;
    }
    // Only a status that counts as unanswered leads to another attempt, after 10 and then 30
    // seconds. Any other status, like a request without a response, ends the search at once.
    if (!isUnanswered(status)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace orv
