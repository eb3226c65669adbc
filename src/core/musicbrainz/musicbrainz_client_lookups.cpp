// Look-ups by ISRC, recording MBID and artist name.

#include "musicbrainz/musicbrainz_client.h"
#include "musicbrainz/musicbrainz_response.h"
#include "support/log.h"
#include "support/numbers.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv {

namespace {

constexpr std::string_view kLog = "musicbrainz";

bool isSuccess(int status) {
  return status >= 200 && status <= 299;
}

std::string decimal(std::int64_t value) {
  return numbers::format(value);
}

}  // namespace

std::vector<Candidate> MusicBrainzClient::lookupByISRC(const std::string& isrc) {
  // The "isrc:" prefix keeps these entries apart from the "rec:" ones and the searches in the same
  // table. The key is uppercased and trimmed, so spellings that differ only in case or outer
  // spaces share an entry.
  const std::string key = "isrc:" + text::trim(text::uppercased(isrc));
  return answer(&Memo::cache, key, [&] {
    HttpResult result = get(request_.isrcURL(isrc));
    const int status = result.response.status;
    // A 404 is an answer rather than a failure: the empty list is returned as a result. Any other
    // status outside 200 to 299 goes to failStatus before the body is decoded.
    if (status == 404) {
      Log::info(kLog, "ISRC " + isrc + ": HTTP 404 (not in MusicBrainz)");
      return Fresh<std::vector<Candidate>>{};
    }
    if (!isSuccess(status)) {
      Log::error(kLog, "ISRC " + isrc + ": HTTP " + decimal(status) + " FAIL");
      failStatus(status);
    }
    std::vector<Candidate> found = MusicBrainzResponse::decode(result.body.view());
    Log::info(kLog, "ISRC " + isrc + ": HTTP " + decimal(status) + " -> " +
                        decimal(static_cast<std::int64_t>(found.size())) + " recording(s)");
    return Fresh<std::vector<Candidate>>{std::move(found)};
  });
}

std::optional<Candidate> MusicBrainzClient::lookupRecording(const std::string& recordingMBID) {
  const std::string key = "rec:" + text::lowercased(recordingMBID);
  // The shared table holds lists, so one recording is kept as a list of one. An empty list stands
  // for a 404 or for a body that gave no usable candidate, and both come back as nullopt.
  std::vector<Candidate> found = answer(&Memo::cache, key, [&] {
    HttpResult result = get(request_.recordingLookupURL(recordingMBID));
    const int status = result.response.status;
    if (status == 404) return Fresh<std::vector<Candidate>>{};
    if (!isSuccess(status)) failStatus(status);
    std::optional<Candidate> recording = MusicBrainzResponse::decodeRecording(result.body.view());
    Fresh<std::vector<Candidate>> fresh;
    if (recording) {
      // This runs only when the recording was really fetched; an answer from memory adds no dates.
      rememberFirstDates(*recording);
      fresh.value.push_back(std::move(*recording));
    }
    return fresh;
  });
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

// Seeds the table that firstReleaseDateLookup reads, so a later question about one of these groups
// needs no request. The key must be built exactly as it is there, prefix and lowercasing included.
void MusicBrainzClient::rememberFirstDates(const Candidate& candidate) {
  std::lock_guard lock(mutex_);
  for (const ReleaseGroupRef& group : candidate.releaseGroups) {
    // A missing date here is not stored, since it would then stand as the group's final answer
    // without the service having been asked about the group.
    if (!group.firstReleaseDate) continue;
    // An entry already there, a group without a date or an unknown group
    // included, is never replaced.
    memo_.firstDates.try_emplace("rgfirst:" + text::lowercased(group.id),
                                 GroupFirstDate{group.firstReleaseDate});
  }
}

bool MusicBrainzClient::artist(const std::string& named, const std::string& hasAlias) {
  const std::string key =
      CandidateSelection::norm(named) + "|" + CandidateSelection::norm(hasAlias);
  return answer(&Memo::aliasAnswers, key, [&] {
    const Bytes body = fetch(request_.artistAliasQueryURL(named, hasAlias));
    const auto reading = MusicBrainzResponse::readHasAlias(body.view(), named, hasAlias);
    // An unreadable body still answers the caller, but is marked as not to be kept, so the
    // question can be asked again.
    return Fresh<bool>{reading.answer, !reading.unreadable};
  });
}

std::optional<std::string> MusicBrainzClient::artistMBID(const std::string& name) {
  const std::string key = text::lowercased(text::trim(name));
  return answer(&Memo::artistIDs, key, [&] {
    // The key is trimmed and lowercased, while the request and the name match get the name as it
    // was passed.
    const Bytes body = fetch(request_.artistSearchURL(name));
    auto reading = MusicBrainzResponse::readArtistID(body.view(), name);
    return Fresh<std::optional<std::string>>{std::move(reading.answer), !reading.unreadable};
  });
}

}  // namespace orv
