// The one builder of candidates from web-service answers.

#include <algorithm>
#include <set>

#include "model/tag_set.h"
#include "musicbrainz/musicbrainz_response.h"
#include "support/text.h"
#include "textkeys/ascii_text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::MusicBrainzResponse {
namespace {

// "True only when every release that takes part counts"; absent when none
// takes part.
struct AllOf {
  std::optional<bool> value;
  // The first vote starts from true and so decides alone; after that one false sticks, so true,
  // false, true ends as false.
  void add(bool counts) { value = value.value_or(true) && counts; }
  std::optional<bool> flag() const {
    // A false result is also given as absent, so the flags built from it are either true or
    // absent.
    return value.value_or(false) ? std::optional<bool>(true) : std::nullopt;
  }
};

// What the releases of one group add up to. The group pointer refers into the Recording being
// read, so these facts must not outlive it. earliestKey has a meaning only once earliestDate is
// set.
struct GroupFacts {
  const ReleaseGroup* group = nullptr;  // as the first release names it
  AllOf unofficial;
  AllOf variousArtists;
  AllOf creditedToSongArtist;
  AllOf creditedToOtherArtist;
  std::optional<std::string> earliestDate;
  double earliestKey = 0;
};

bool isOfficial(const std::optional<std::string>& status) {
  return status && AsciiText::equalsIgnoringCase(*status, "Official");
}

}  // namespace

// Works in passes: the credit gives the song's artist ids, the releases vote on facts per group,
// the facts become album references, and late albums are marked last. A recording without an id
// gives no candidate.
std::optional<Candidate> candidate(const Recording& r) {
  if (!r.id) return std::nullopt;

  Candidate c;
  c.acoustID = "";
  c.recordingID = *r.id;
  c.title = r.title;
  c.artistCredit = joinArtistCredit(r.artistCredit);

  std::set<std::string> songArtistIDs;
  if (r.artistCredit) {
    for (const ArtistCredit& entry : *r.artistCredit) {
      // The artist's own name goes before the name printed in the credit. An entry with neither
      // adds nothing, so artists can be shorter than the credit.
      if (entry.artist && entry.artist->name) {
        c.artists.push_back(*entry.artist->name);
      } else if (entry.name) {
        c.artists.push_back(*entry.name);
      }
      if (entry.artist && entry.artist->id) songArtistIDs.insert(*entry.artist->id);
    }
    if (!r.artistCredit->empty() && r.artistCredit->front().artist) {
      c.leadArtistAliases = r.artistCredit->front().artist->aliases;
    }
  }

  if (r.length) c.recordingDuration = static_cast<double>(*r.length) / 1000.0;

  std::vector<GroupFacts> facts;
  // Finds or adds the facts of a group, keeping the order in which groups first appear. The caller
  // must have checked that the id is present. Adding a group can move the vector's elements, so
  // the returned reference is good only until the next call.
  const auto factsOf = [&facts](const ReleaseGroup& group) -> GroupFacts& {
    for (GroupFacts& f : facts) {
      if (*f.group->id == *group.id) return f;
    }
    facts.emplace_back();
    facts.back().group = &group;
    return facts.back();
  };

  if (r.releases) {
    for (const Release& release : *r.releases) {
      if (!release.releaseGroup || !release.releaseGroup->id) continue;
      GroupFacts& f = factsOf(*release.releaseGroup);

      f.unofficial.add(countsAsUnofficial(release.status, release.date, release.country));

      if (const auto date = text::trimmedNonEmpty(release.date)) {
        const double key = CandidateSelection::dateSortKey(date);
        // Only a strictly smaller key replaces the date, so on a tie the release listed first
        // wins.
        if (!f.earliestDate || key < f.earliestKey) {
          f.earliestDate = date;
          f.earliestKey = key;
        }
      }

      // A release without a credit takes no part in the three credit votes, though it has voted on
      // being unofficial.
      if (release.artistCredit && !release.artistCredit->empty()) {
        bool namesVarious = false;
        bool namesSongArtist = false;
        bool onlyOthers = true;
        for (const ArtistCredit& entry : *release.artistCredit) {
          const std::optional<std::string>& id =
              entry.artist ? entry.artist->id : std::optional<std::string>();
          // An entry without an id might be the song's artist, so the release can no longer be
          // said to credit only others.
          if (!id) {
            onlyOthers = false;
            continue;
          }
          if (*id == kVariousArtistsID) {
            namesVarious = true;
            onlyOthers = false;
          }
          if (songArtistIDs.count(*id) != 0) {
            namesSongArtist = true;
            onlyOthers = false;
          }
        }
        f.variousArtists.add(namesVarious);
        // Without known artist ids every identified credit would look like another artist's, so no
        // vote is cast and both flags stay absent.
        if (!songArtistIDs.empty()) {
          f.creditedToSongArtist.add(namesSongArtist);
          f.creditedToOtherArtist.add(onlyOthers);
        }
      }
    }
  }

  std::vector<ReleaseGroupRef> groups;
  groups.reserve(facts.size());
  for (const GroupFacts& f : facts) {
    const ReleaseGroup& g = *f.group;
    ReleaseGroupRef ref;
    ref.id = *g.id;
    ref.title = ReleaseGroupRef::albumName(g.title);
    ref.type = g.primaryType;
    ref.primaryType = g.primaryType;
    if (g.secondaryTypes) ref.secondaryTypes = *g.secondaryTypes;
    ref.firstReleaseDate = TagNormalization::trimmedNonEmpty(g.firstReleaseDate);
    // The group's own first date wins over the earliest release date. It must be set before
    // markingLateAlbums, which reads this field.
    ref.date = ref.firstReleaseDate ? ref.firstReleaseDate : f.earliestDate;
    ref.isVariousArtists = f.variousArtists.flag();
    ref.isBootleg = f.unofficial.flag();
    ref.isCreditedToSongArtist = f.creditedToSongArtist.flag();
    ref.isCreditedToOtherArtist = f.creditedToOtherArtist.flag();
    groups.push_back(std::move(ref));
  }
  // Needs the complete list, because each album is measured against the other groups.
  c.releaseGroups = ReleaseGroupRef::markingLateAlbums(groups);

  if (r.releases) {
    for (const Release& release : *r.releases) {
      if (!isOfficial(release.status) || !release.media) continue;
      for (const PressingMedium& medium : *release.media) {
        if (!medium.tracks) continue;
        for (const PressingTrack& track : *medium.tracks) {
          if (!track.length || *track.length <= 0) continue;
          const double seconds = static_cast<double>(*track.length) / 1000.0;
          // Exact comparison is enough here, since equal millisecond counts divide to the same
          // double: 215000 found twice gives a single 215.0.
          if (std::find(c.releasedLengths.begin(), c.releasedLengths.end(), seconds) ==
              c.releasedLengths.end()) {
            c.releasedLengths.push_back(seconds);
          }
        }
      }
    }
  }
  std::sort(c.releasedLengths.begin(), c.releasedLengths.end());

  if (r.score && r.score->value) {
    // A score of 87 becomes 0.87, and values outside 0 to 100 are clamped to the ends.
    c.score = std::clamp(static_cast<double>(*r.score->value) / 100.0, 0.0, 1.0);
  }
  if (r.disambiguation && !r.disambiguation->empty()) c.note = r.disambiguation;
  if (r.video.value_or(false)) c.isVideo = true;
  if (r.isrcs) c.isrcs = *r.isrcs;
  c.matchSource = Candidate::MatchSource::musicBrainzText;
  return c;
}

}  // namespace orv::MusicBrainzResponse
