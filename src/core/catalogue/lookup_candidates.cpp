/*
 * Turns the catalogue hits of one searched title into candidates, and rebuilds a single candidate
 * from its recording id. On the way out, hits are split by version key, cut to one per album
 * group, split into runs of playing time, and each run is written into an id and a candidate. On
 * the way back, the hits pass the same version split and group cut, then a length test against the
 * interval held in the id. Both ways end in the same building function, so a change to how hits
 * are split or cut has to be made on both.
 */
#include "catalogue/lookup_candidates.h"

#include <algorithm>
#include <map>

#include "catalogue/lookup_counts.h"
#include "catalogue/lookup_keys.h"
#include "catalogue/lookup_release_groups.h"
#include "musicbrainz/musicbrainz_style.h"
#include "support/regex.h"
#include "support/text.h"
#include "textkeys/featured_artist.h"
#include "textkeys/version_kinds.h"

namespace orv::LookupFilesMapping {
namespace {

// Lengths at most this far apart chain into one run.
constexpr std::int64_t kRunStep = 3;

// The hit with the most song releases; the smaller group among equals.
bool leads(const Hit& a, const Hit& b) {
  if (a.song.releases != b.song.releases) return a.song.releases > b.song.releases;
  return a.song.group < b.song.group;
}

// The song's own date goes before the album's. Dates compare as text, so "1999" sorts before
// "1999-05", and "9999" puts undated hits after the dated ones.
const std::string& dateKey(const Hit& hit) {
  static const std::string undated = "9999";
  if (!hit.song.date.empty()) return hit.song.date;
  if (!hit.album.date.empty()) return hit.album.date;
  return undated;
}

// Both ends count as inside: a run of one length, say 200, has 200 as its low and its high, and
// must still take that hit back.
bool inRange(std::int64_t length, double low, double high) {
  const double seconds = static_cast<double>(length);
  return low <= seconds && seconds <= high;
}

const Regex& volume() {
  static const Regex r(R"(\b(volume|vol)\b\.?)");
  return r;
}

const Regex& notKeyText() {
  static const Regex r(R"([^a-z0-9 ]+)");
  return r;
}

}  // namespace

std::vector<Hit> bestPerGroup(const std::vector<Hit>& hits) {
  std::map<std::string, Hit> kept;
  for (const Hit& hit : hits) {
    const auto found = kept.find(hit.song.group);
    if (found == kept.end()) {
      // Only a strictly larger count replaces the kept hit, so among equals the first in input
      // order stays.
      kept.emplace(hit.song.group, hit);
    } else if (hit.song.releases > found->second.song.releases) {
      found->second = hit;
    }
  }
  std::vector<Hit> out;
  out.reserve(kept.size());
  for (auto& [group, hit] : kept) out.push_back(std::move(hit));
  return out;
}

std::string versionKey(std::string_view title) {
  const std::optional<std::string> text(std::in_place, title);
  const ShazamPrimaryRules::VersionKinds kinds = ShazamPrimaryRules::versionKinds(text);
  std::string key = text::join(std::vector<std::string>(kinds.begin(), kinds.end()), "+");
  // The label keeps two different mixes of a song apart, which the kinds alone would merge into
  // one version.
  if (kinds.contains("mix")) key += ":" + ShazamPrimaryRules::mixLabel(text);
  return key;
}

std::vector<Run> runs(const std::vector<Hit>& hits, const std::optional<LengthRange>& lengthRange) {
  std::vector<Hit> timed;
  std::vector<Hit> untimed;
  for (const Hit& hit : hits) (hit.song.lengths.empty() ? untimed : timed).push_back(hit);
  // The clustering below compares each hit only with the one before it, so it needs the first
  // lengths in rising order.
  std::stable_sort(timed.begin(), timed.end(), [](const Hit& a, const Hit& b) {
    if (a.song.lengths.front() != b.song.lengths.front()) {
      return a.song.lengths.front() < b.song.lengths.front();
    }
    return a.song.group < b.song.group;
  });

  if (lengthRange) {
    Run run{{}, lengthRange->lower, lengthRange->upper, true};
    for (const Hit& hit : timed) {
      // Any of a hit's lengths may bring it into the range, not just its main one; the first that
      // fits becomes the hit's length in this run.
      const auto inside = std::find_if(
          hit.song.lengths.begin(), hit.song.lengths.end(),
          [&](std::int64_t l) { return inRange(l, lengthRange->lower, lengthRange->upper); });
      if (inside != hit.song.lengths.end()) run.hits.push_back(hit.withLength(*inside));
    }
    if (run.hits.empty() && untimed.empty()) return {};
    run.hits.insert(run.hits.end(), untimed.begin(), untimed.end());
    return {run};
  }

  std::vector<std::vector<Hit>> clusters;
  for (const Hit& hit : timed) {
    // The gap is measured from the last hit of the run, not from its start: 200, 203 and 206 form
    // one run although its ends are 6 apart, and 210 opens the next.
    if (clusters.empty() ||
        hit.song.lengths.front() - clusters.back().back().song.lengths.front() > kRunStep) {
      clusters.emplace_back();
    }
    clusters.back().push_back(hit);
  }
  if (clusters.empty()) {
    if (untimed.empty()) return {};
    // With no timed hit there is no interval, so the run's bounds stay absent, and recording()
    // then admits only hits without a length for it.
    return {Run{untimed, std::nullopt, std::nullopt, true}};
  }
  std::size_t main = 0;
  std::int64_t mainReleases = -1;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    std::int64_t sum = 0;
    for (const Hit& hit : clusters[i]) sum = LookupCounts::plus(sum, hit.song.releases);
    // Starting from -1 lets a run whose counts sum to 0 be chosen; on a tie the earlier run, the
    // one with shorter lengths, keeps the untimed hits.
    if (sum > mainReleases) {
      main = i;
      mainReleases = sum;
    }
  }
  std::vector<Run> out;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    Run run;
    run.hits = clusters[i];
    run.low = static_cast<double>(clusters[i].front().song.lengths.front());
    run.high = static_cast<double>(clusters[i].back().song.lengths.front());
    if (i == main) {
      run.hits.insert(run.hits.end(), untimed.begin(), untimed.end());
      run.withUnknown = !untimed.empty();
    }
    out.push_back(std::move(run));
  }
  return out;
}

std::optional<std::int64_t> lengthOf(const std::vector<Hit>& hits) {
  const Hit* best = nullptr;
  for (const Hit& hit : hits) {
    if (hit.song.lengths.empty()) continue;
    if (!best || leads(hit, *best)) best = &hit;
  }
  if (!best) return std::nullopt;
  return best->song.lengths.front();
}

std::string albumKey(std::string_view name) {
  // Folding comes first because both patterns know only small ASCII letters. A folded "hits,
  // volume 2" becomes "hits, vol 2", then "hits vol 2" once the comma is a space and the empty
  // words are dropped.
  std::string key = volume().replaceAll(LookupKeys::fold(name), "vol");
  key = notKeyText().replaceAll(key, " ");
  std::vector<std::string> words;
  for (std::string& word : text::split(key, " ")) {
    if (!word.empty()) words.push_back(std::move(word));
  }
  return text::join(words, " ");
}

std::vector<Candidate> candidates(const std::vector<Hit>& hits,
                                  const std::vector<std::string>& keys, const std::string& titleKey,
                                  const std::optional<LengthRange>& lengthRange,
                                  const std::optional<std::string>& onlyAlbum) {
  // Versions are told apart before each is cut to one hit per album, so that
  // a demo or live take on an album stays beside the album take.
  std::map<std::string, std::vector<Hit>> versions;
  for (const Hit& hit : hits) versions[versionKey(hit.song.title)].push_back(hit);
  for (auto& [version, versionHits] : versions) versionHits = bestPerGroup(versionHits);
  const std::optional<std::string> wantedAlbum =
      onlyAlbum ? std::optional<std::string>(albumKey(*onlyAlbum)) : std::nullopt;

  std::vector<Candidate> out;
  for (const auto& [version, versionHits] : versions) {
    for (const Run& run : runs(versionHits, lengthRange)) {
      std::vector<Hit> lengthHits;
      for (const Hit& hit : run.hits) {
        // The album filter comes after the runs are formed, so it changes neither their bounds nor
        // their hits. It decides whether a run gives a candidate and which hits supply its length;
        // the candidate still lists the albums of the whole run.
        if (!wantedAlbum || albumKey(hit.album.title) == *wantedAlbum) lengthHits.push_back(hit);
      }
      if (lengthHits.empty()) continue;
      RecordingID id;
      id.keys = keys;
      id.viaAlias = std::any_of(run.hits.begin(), run.hits.end(),
                                [](const Hit& hit) { return hit.viaAlias; });
      id.titleKey = titleKey;
      id.version = version;
      id.low = run.low;
      id.high = run.high;
      id.withUnknown = run.withUnknown;
      id.length = lengthOf(lengthHits);
      // Tells recording() whether to test all lengths of a hit or only the first, matching how the
      // run was formed.
      id.windowed = lengthRange.has_value();
      out.push_back(candidate(id, run.hits, lengthHits));
    }
  }
  return out;
}

Candidate candidate(const RecordingID& id, const std::vector<Hit>& hits,
                    const std::vector<Hit>& lengthFrom) {
  // The ordering puts the leading hit first, so the minimum is the hit with the most releases. An
  // empty list has no element to dereference, hence the need for at least one hit.
  const Hit& lead = *std::min_element(hits.begin(), hits.end(), leads);

  std::int64_t mostPlain = -1;
  for (const Hit& hit : hits) {
    if (releaseGroup(hit).isPlainAlbum()) mostPlain = std::max(mostPlain, hit.song.releases);
  }
  // A plain album counts as minor below a fifth of the releases of the largest plain album, and
  // below 2 in any case. With 50 as the largest, 9 is minor and 10 is not; with 5, the fifth is 1,
  // so the floor of 2 applies.
  const double minorBelow =
      std::max(mostPlain < 0 ? 0.0 : 0.2 * static_cast<double>(mostPlain), 2.0);

  std::vector<Hit> ordered = hits;
  std::stable_sort(ordered.begin(), ordered.end(), [](const Hit& a, const Hit& b) {
    if (dateKey(a) != dateKey(b)) return dateKey(a) < dateKey(b);
    if (a.song.releases != b.song.releases) return a.song.releases > b.song.releases;
    return a.song.group < b.song.group;
  });

  Candidate out;
  out.score = 1.0;
  out.recordingID = id.string();
  out.title = MusicBrainzStyle::styled(lead.song.title);
  out.artistCredit = MusicBrainzStyle::styled(lead.song.credit);
  const auto split = FeaturedArtist::split(*out.artistCredit);
  out.artists = {split ? split->main : *out.artistCredit};
  for (const Hit& hit : ordered) {
    ReleaseGroupRef group = releaseGroup(hit);
    if (group.isPlainAlbum() && minorBelow > static_cast<double>(hit.song.releases)) {
      group.secondaryTypes = {"Minor release"};
      group.title = ReleaseGroupRef::albumName(group.title);
      group.isLaterEditionOnly.reset();
      group.isLateAlbum.reset();
    }
    out.releaseGroups.push_back(std::move(group));
  }
  // The id's length wins because it may come from the hits of one wanted album, while a rebuild
  // passes all admitted hits here.
  const std::optional<std::int64_t> length = id.length ? id.length : lengthOf(lengthFrom);
  if (length) out.recordingDuration = static_cast<double>(*length);
  out.matchSource = Candidate::MatchSource::musicBrainzText;
  return out;
}

std::optional<Candidate> recording(const RecordingID& id, const std::vector<Hit>& hits) {
  std::vector<Hit> ofVersion;
  for (const Hit& hit : hits) {
    if (versionKey(hit.song.title) == id.version) ofVersion.push_back(hit);
  }
  std::vector<Hit> admitted;
  // The cut to one hit per group follows the version filter, as in candidates(); otherwise a live
  // take with more releases could push out the album take of the same group.
  for (const Hit& hit : bestPerGroup(ofVersion)) {
    const std::vector<std::int64_t>& lengths = hit.song.lengths;
    if (lengths.empty()) {
      if (id.withUnknown) admitted.push_back(hit);
      continue;
    }
    if (!id.low || !id.high) continue;
    // Without a range, runs() placed a hit by its first length alone. For an interval of 200 to
    // 206, a hit with lengths 230 and 203 is therefore left out, but a windowed id admits it by
    // 203.
    const auto tested = id.windowed ? lengths.end() : lengths.begin() + 1;
    const auto inside = std::find_if(lengths.begin(), tested,
                                     [&](std::int64_t l) { return inRange(l, *id.low, *id.high); });
    if (inside != tested) admitted.push_back(hit.withLength(*inside));
  }
  if (admitted.empty()) return std::nullopt;
  return candidate(id, admitted, admitted);
}

}  // namespace orv::LookupFilesMapping
