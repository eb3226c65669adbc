#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "musicbrainz/answer_memory.h"
#include "musicbrainz/candidate.h"
#include "musicbrainz/musicbrainz_album_browsing.h"
#include "musicbrainz/musicbrainz_searching.h"
#include "musicbrainz/musicbrainz_urls.h"
#include "support/bytes.h"
#include "web/http_transport.h"
#include "web/network_reach.h"
#include "web/rate_limiter.h"
#include "web/url_loader.h"

namespace orv {

// The music database over the MusicBrainz web service (version 2, JSON).
//
// Every question is first looked up in the client's memory; a miss makes one
// paced, shared and retried GET (HttpTransport), and the decoded answer is
// remembered, an empty one included, until forgetAnswers(). A body that
// cannot be decoded is never remembered: the next call asks again. A
// remembered answer marks the caller's per-file network record as answered.
//
// One client serves every look-up of a run: its state is guarded by one
// mutex, never held across a network wait, so callers on several threads
// proceed at once; two callers that miss the same key share one GET.
class MusicBrainzClient final : public MusicBrainzSearching,
                                public MusicBrainzAlbumBrowsing,
                                public AnswerMemory {
 public:
  using RetryPolicy = HttpRetryPolicy;
  using ClockFunction = HttpTransport::ClockFunction;
  using Sleep = HttpTransport::Sleep;

  struct Settings {
    // The service's base URL and the contact address of the User-Agent.
    MusicBrainzRequest::Settings service;
    RetryPolicy policy;
  };

  // `limiter` paces every GET (one a second in the application); `clock`
  // defaults to the system clock and `sleep` to HTTPRetry::realSleep.
  MusicBrainzClient(std::shared_ptr<UrlLoader> session, std::shared_ptr<RateLimiter> limiter,
                    Settings settings, ClockFunction clock = {}, Sleep sleep = {});

  // MusicBrainzSearching
  std::vector<Candidate> searchRecordings(const std::string& title,
                                          const std::optional<std::string>& artist,
                                          std::int64_t limit) override;
  std::vector<Candidate> lookupByISRC(const std::string& isrc) override;
  std::optional<Candidate> lookupRecording(const std::string& recordingMBID) override;
  std::vector<Candidate> searchRecordings(const std::string& title,
                                          const std::optional<std::string>& artist,
                                          std::int64_t limit,
                                          const std::optional<LengthRange>& lengthRange) override;
  std::vector<Candidate> searchStudioAlbumRecordings(
      const std::string& title, const std::optional<std::string>& artist, std::int64_t limit,
      const std::optional<LengthRange>& lengthRange) override;
  std::vector<Candidate> searchRecordingsOnRelease(
      const std::string& title, const std::optional<std::string>& artist,
      const std::string& release, std::int64_t limit,
      const std::optional<LengthRange>& lengthRange) override;
  std::optional<AlbumEditions> songEditions(const std::string& releaseGroupID,
                                            const std::string& title,
                                            const std::optional<LengthRange>& lengthRange) override;
  bool artist(const std::string& named, const std::string& hasAlias) override;
  std::optional<AlbumTrackPlace> songTrackPlace(const std::string& releaseGroupMBID,
                                                const std::string& recordingID,
                                                const std::string& title,
                                                std::optional<double> fileDuration) override;

  // MusicBrainzAlbumBrowsing
  std::optional<std::string> artistMBID(const std::string& name) override;
  std::vector<AlbumRef> albumReleaseGroups(const std::string& artistMBID) override;
  std::vector<std::string> releaseTrackTitles(const std::string& releaseGroupMBID) override;
  std::optional<std::string> firstReleaseDate(const std::string& releaseGroupMBID) override;
  std::optional<AlbumTrackPlace> albumTrackPlace(const std::string& releaseGroupMBID,
                                                 const std::string& recordingID,
                                                 const std::string& title,
                                                 std::optional<double> fileDuration) override;
  std::vector<AlbumTrackNumbers::Entry> albumEditions(const std::string& releaseGroupMBID,
                                                      const std::string& title,
                                                      std::optional<double> fileDuration) override;
  bool albumNameKnown(const std::string& name) override;
  std::vector<std::string> releaseFrontIDs(const std::string& releaseGroupMBID) override;
  std::optional<std::set<std::string>> albumsHoldingSong(const std::vector<std::string>& titles,
                                                         const std::vector<std::string>& among,
                                                         const std::string& artistMBID) override;

  // AnswerMemory: empties the twelve memo tables. GETs in flight and the
  // limiter are left alone; an answer that arrives afterwards is stored in the
  // emptied tables.
  void forgetAnswers() override;

  const std::string& userAgent() const { return transport_.settings().userAgent; }
  const MusicBrainzRequest& requests() const { return request_; }
  HttpTransport& transport() { return transport_; }

  // The key of the plain recording search: title and artist lower-cased and
  // trimmed, and the limit, joined by "|".
  static std::string cacheKey(const std::string& title, const std::optional<std::string>& artist,
                              std::int64_t limit);
  // The cleaned title of the group-scoped song searches: bracketed parts, a
  // featuring tail and extra white space removed; the title itself when
  // nothing is left.
  static std::string cleanedTitle(const std::string& title);
  // [max(0, d - 7), d + 7] for a duration d above 0, else no window.
  static std::optional<LengthRange> songWindow(std::optional<double> fileDuration);

 private:
  // A group found by a first-date look-up, with its date when it has one.
  struct GroupFirstDate {
    std::optional<std::string> date;
    friend bool operator==(const GroupFirstDate&, const GroupFirstDate&) = default;
  };

  // The twelve memo tables.
  struct Memo {
    std::map<std::string, std::vector<Candidate>> cache;
    std::map<std::string, std::vector<AlbumRef>> albumCache;
    std::map<std::string, std::vector<std::string>> tracklistCache;
    std::map<std::string, std::int64_t> albumSongSearches;
    std::map<std::string, std::vector<std::string>> releaseFrontCache;
    // Absent value: the service does not know the group (404).
    std::map<std::string, std::optional<GroupFirstDate>> firstDates;
    std::map<std::string, std::optional<AlbumTrackPlace>> trackPlaces;
    // Bodies of the recent group-scoped searches, oldest first.
    std::vector<std::pair<std::string, Bytes>> albumSearches;
    // The track entries of every group-scoped search, by URL: the bodies
    // above are pushed out, while the entries serve the whole run.
    std::map<std::string, std::vector<AlbumTrackNumbers::Entry>> albumEntries;
    std::map<std::string, bool> aliasAnswers;
    std::map<std::string, bool> albumNamesKnown;
    std::map<std::string, std::optional<std::string>> artistIDs;
  };

  template <class V>
  using Table = std::map<std::string, V> Memo::*;

  // A fresh answer, and whether it may be remembered (not when it comes from
  // a body that could not be read).
  template <class V>
  struct Fresh {
    V value;
    bool keep = true;
  };

  // The remembered value of the key; a hit marks the caller's network record.
  template <class V>
  std::optional<V> recall(Table<V> table, const std::string& key);
  template <class V>
  void remember(Table<V> table, const std::string& key, V value);
  // Memo first; on a miss `ask()` gives a Fresh<V>, remembered when kept.
  template <class V, class Ask>
  V answer(Table<V> table, const std::string& key, Ask&& ask);

  // The GET of a URL, whatever its status.
  HttpResult get(const std::string& url);
  // The body of a GET answered with a status from 200 to 299; any other
  // status fails with "HTTP " and the code.
  Bytes fetch(const std::string& url);
  [[noreturn]] static void failStatus(int status);

  std::vector<Candidate> searchPage(const std::string& url);
  std::vector<Candidate> wholeWindow(std::int64_t limit, const LengthRange& range,
                                     const std::function<std::string(const LengthRange&)>& url);
  void rememberFirstDates(const Candidate& candidate);
  std::optional<GroupFirstDate> firstReleaseDateLookup(const std::string& releaseGroupMBID);
  Bytes albumSearch(const std::string& url);
  // Takes a body that its caller could not decode out of the recent bodies.
  void forgetAlbumSearch(const std::string& url);
  template <class Decode>
  auto decodeAlbumSearch(const std::string& url, Decode&& decode);
  // The track entries of a group-scoped search, remembered or asked.
  std::vector<AlbumTrackNumbers::Entry> albumEntries(const std::string& url);
  std::string songSearchURL(const std::string& releaseGroupMBID, const std::string& title,
                            std::optional<double> fileDuration) const;

  MusicBrainzRequest request_;
  HttpTransport transport_;
  std::mutex mutex_;  // guards memo_
  Memo memo_;
};

template <class V>
std::optional<V> MusicBrainzClient::recall(Table<V> table, const std::string& key) {
  std::optional<V> value;
  {
    std::lock_guard lock(mutex_);
    const auto& entries = memo_.*table;
    auto found = entries.find(key);
    if (found == entries.end()) return std::nullopt;
    value = found->second;
  }
  if (auto record = NetworkReach::current()) record->setGotAnswer();
  return value;
}

template <class V>
void MusicBrainzClient::remember(Table<V> table, const std::string& key, V value) {
  std::lock_guard lock(mutex_);
  (memo_.*table)[key] = std::move(value);
}

template <class V, class Ask>
V MusicBrainzClient::answer(Table<V> table, const std::string& key, Ask&& ask) {
  if (auto hit = recall(table, key)) return std::move(*hit);
  Fresh<V> fresh = ask();
  if (fresh.keep) remember(table, key, fresh.value);
  return std::move(fresh.value);
}

}  // namespace orv
