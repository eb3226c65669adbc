// The recording searches: one page, or a duration window split while its
// pages come back full.

#include <cmath>
#include <set>

#include "musicbrainz/musicbrainz_client.h"
#include "musicbrainz/musicbrainz_response.h"
#include "support/log.h"
#include "support/numbers.h"
#include "support/text.h"

namespace orv {

namespace {

constexpr std::string_view kSearchLog = "musicbrainz";

std::string decimalText(std::int64_t value) {
  return numbers::format(value);
}

// Narrows the plain query to official releases of album groups. The last clause shuts out groups
// with any secondary type, such as live albums or compilations.
std::string studioQuery(const std::string& title, const std::optional<std::string>& artist) {
  return MusicBrainzRequest::luceneQuery(title, artist) +
         " AND primarytype:album AND status:official AND NOT secondarytype:*";
}

}  // namespace

// Asks for one page only, so matches beyond `limit` are left out. A status outside 200 to 299 is
// logged and passed to failStatus before anything is decoded; unlike the ISRC lookup, a 404 gets
// no special treatment.
std::vector<Candidate> MusicBrainzClient::searchRecordings(const std::string& title,
                                                           const std::optional<std::string>& artist,
                                                           std::int64_t limit) {
  Table<std::vector<Candidate>> table = &Memo::cache;
  return answer(table, cacheKey(title, artist, limit), [&] {
    const std::string url =
        request_.recordingSearchURL(MusicBrainzRequest::luceneQuery(title, artist), limit);
    HttpResult result = get(url);
    const int status = result.response.status;
    const std::string what = "search '" + title + "' artist=" + artist.value_or("nil");
    if (status < 200 || status > 299) {
      Log::error(kSearchLog, what + ": HTTP " + decimalText(status) + " FAIL");
      failStatus(status);
    }
    std::vector<Candidate> found = MusicBrainzResponse::decode(result.body.view());
    Log::info(kSearchLog, what + ": HTTP " + decimalText(status) + " -> " +
                              decimalText(static_cast<std::int64_t>(found.size())) + " hit(s)");
    return Fresh<std::vector<Candidate>>{std::move(found)};
  });
}

std::vector<Candidate> MusicBrainzClient::searchRecordings(
    const std::string& title, const std::optional<std::string>& artist, std::int64_t limit,
    const std::optional<LengthRange>& lengthRange) {
  // Without a window this is the plain search, and it shares that search's remembered answer.
  if (!lengthRange) return searchRecordings(title, artist, limit);
  // The window's clause is part of the key, so the same title searched with two different windows
  // gets two entries.
  const std::string key =
      "len:" + MusicBrainzRequest::lengthClause(lengthRange) + ":" + cacheKey(title, artist, limit);
  Table<std::vector<Candidate>> table = &Memo::cache;
  return answer(table, key, [&] {
    const std::string base = MusicBrainzRequest::luceneQuery(title, artist);
    return Fresh<std::vector<Candidate>>{
        wholeWindow(limit, *lengthRange, [&](const LengthRange& window) {
          return request_.recordingSearchURL(base + MusicBrainzRequest::lengthClause(window),
                                             limit);
        })};
  });
}

std::vector<Candidate> MusicBrainzClient::searchStudioAlbumRecordings(
    const std::string& title, const std::optional<std::string>& artist, std::int64_t limit,
    const std::optional<LengthRange>& lengthRange) {
  const std::string key = "studio:" + MusicBrainzRequest::lengthClause(lengthRange) + ":" +
                          cacheKey(title, artist, limit);
  Table<std::vector<Candidate>> table = &Memo::cache;
  return answer(table, key, [&] {
    const std::string query = studioQuery(title, artist);
    // With no window there is nothing to split, so a single page is the whole answer.
    if (!lengthRange) {
      return Fresh<std::vector<Candidate>>{searchPage(request_.recordingSearchURL(query, limit))};
    }
    return Fresh<std::vector<Candidate>>{
        wholeWindow(limit, *lengthRange, [&](const LengthRange& window) {
          return request_.recordingSearchURL(query + MusicBrainzRequest::lengthClause(window),
                                             limit);
        })};
  });
}

std::vector<Candidate> MusicBrainzClient::searchRecordingsOnRelease(
    const std::string& title, const std::optional<std::string>& artist, const std::string& release,
    std::int64_t limit, const std::optional<LengthRange>& lengthRange) {
  const std::string clause = MusicBrainzRequest::lengthClause(lengthRange);
  // The release name is part of the key in lowercase, but goes into the query as it was given.
  const std::string key =
      "release:" + text::lowercased(release) + ":" + clause + ":" + cacheKey(title, artist, limit);
  Table<std::vector<Candidate>> table = &Memo::cache;
  return answer(table, key, [&] {
    const std::string query = MusicBrainzRequest::luceneQuery(title, artist) +
                              " AND release:" + MusicBrainzRequest::phrase(release) + clause;
    // Reads one page even when a window is given; the window narrows the query and is not split as
    // in the other two searches.
    return Fresh<std::vector<Candidate>>{searchPage(request_.recordingSearchURL(query, limit))};
  });
}

std::vector<Candidate> MusicBrainzClient::searchPage(const std::string& url) {
  return MusicBrainzResponse::decode(fetch(url).view());
}

// Fetches the window and, if needed, calls itself on each half. Results come back first half
// first, each half in the service's order.
std::vector<Candidate> MusicBrainzClient::wholeWindow(
    std::int64_t limit, const LengthRange& range,
    const std::function<std::string(const LengthRange&)>& url) {
  const Bytes body = fetch(url(range));
  std::vector<Candidate> page = MusicBrainzResponse::decode(body.view());
  const std::optional<std::int64_t> total = MusicBrainzResponse::decodeCount(body.view());
  // Without a total there is no telling whether more matches exist, so the page is returned as it
  // is.
  if (!total) return page;
  const auto onPage = static_cast<std::int64_t>(page.size());
  // A split needs a total above what the page holds, a page that reached the limit, and a window
  // at least one second wide. The width test ends the recursion: a narrower window returns its one
  // page even if the total is higher.
  const bool split = onPage < *total && onPage >= limit && range.upper - range.lower >= 1.0;
  if (!split) return page;

  // The midpoint cut down to a whole millisecond; the halves do not overlap.
  const double mid = std::floor((range.lower + range.upper) * 0.5 * 1000) / 1000;
  // The page already read is dropped and both halves are asked afresh. For 180.0 to 190.001 the
  // midpoint 185.0005 is cut to 185.0, which gives 180.0 to 185.0 and 185.001 to 190.001. Lengths
  // are whole milliseconds, so none falls between the halves.
  std::vector<Candidate> merged = wholeWindow(limit, LengthRange{range.lower, mid}, url);
  const std::vector<Candidate> second =
      wholeWindow(limit, LengthRange{mid + 0.001, range.upper}, url);
  std::set<std::string> seen;
  for (const Candidate& c : merged) seen.insert(c.recordingID);
  for (const Candidate& c : second) {
    // insert reports whether the ID was new, so a recording already found in the first half, or
    // earlier in the second, is not added again.
    if (seen.insert(c.recordingID).second) merged.push_back(c);
  }
  return merged;
}

}  // namespace orv
