/*
 * Searches an artist's albums for a song in stages, so that the one-request-per-album stage sees
 * as few albums as possible: resolve the artist, fetch the album list, sort and cut it, ask one
 * holding question for the whole batch, then read track lists. Studio albums run through all of
 * this first, and compilations follow only when that finds nothing. alternateTitles can supply
 * extra spellings for the search, and option turns a found album into a menu entry.
 */
#include "matching/album_recovery.h"

#include <algorithm>
#include <set>

#include "matching/album_choice.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"
#include "support/text.h"
#include "textkeys/ascii_text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::AlbumRecovery {

namespace {

// One recovery: the song's wanted titles, the artist and its id, and the
// browser that answers. Lives for one call.
class Recovery {
 public:
  Recovery(std::vector<std::string> titles, std::string artist, std::string artistID,
           MusicBrainzAlbumBrowsing& albums)
      : artist_(std::move(artist)), artistID_(std::move(artistID)), albums_(albums) {
    for (std::string& t : titles) {
      // The compared forms are built before the title is moved away; titles_ keeps the plain
      // spelling for the database question.
      forms_.push_back({normalizeForMatch(t), coreTitle(t)});
      titles_.push_back(std::move(t));
    }
  }

  // The artist's albums of one kind, earliest first (undated last), cut to the
  // first `most`.
  std::vector<AlbumRef> listed(const std::vector<AlbumRef>& all, bool studio,
                               std::size_t most) const {
    std::vector<AlbumRef> out;
    for (const AlbumRef& a : all) {
      if ((studio ? a.isStudio : a.isCompilation) && namesMayMatch(a.artistName, artist_)) {
        out.push_back(a);
      }
    }
    // Sorting comes before the cut so that the cut drops the latest albums. With a limit of 2,
    // albums from 1999, 1985 and 2004 leave 1985 and 1999. Equal dates keep their incoming order.
    std::stable_sort(out.begin(), out.end(), [](const AlbumRef& a, const AlbumRef& b) {
      return CandidateSelection::dateSortKey(a.date) < CandidateSelection::dateSortKey(b.date);
    });
    if (out.size() > most) out.resize(most);
    return out;
  }

  // The albums the database says hold the song; all of them when it cannot
  // say.
  std::vector<AlbumRef> narrowed(std::vector<AlbumRef> list) const {
    // A cancelled task gets the list back unnarrowed; firstMatches then stops before its first
    // request.
    if (list.empty() || TaskContext::isCancelled()) return list;
    std::vector<std::string> ids;
    for (const AlbumRef& a : list) ids.push_back(a.id);
    std::optional<std::set<std::string>> holding;
    try {
      holding = albums_.albumsHoldingSong(titles_, ids, artistID_);
    } catch (const OrvellionError&) {
      return list;
    }
    // No value means no answer, so every album stays. An empty set is an answer and removes them
    // all.
    if (!holding) return list;
    std::erase_if(list, [&](const AlbumRef& a) {
      // Ids are trimmed and lowercased before the test, so the set has to hold them in that form.
      return holding->count(AsciiText::lowercased(text::trim(a.id))) == 0;
    });
    return list;
  }

  // The albums whose track list holds a wanted title, in order.
  std::vector<AlbumRef> firstMatches(const std::vector<AlbumRef>& list) const {
    std::vector<AlbumRef> found;
    for (const AlbumRef& a : list) {
      // Stopping here keeps the albums found so far.
      if (TaskContext::isCancelled()) break;
      std::vector<std::string> tracks;
      try {
        tracks = albums_.releaseTrackTitles(a.id);
      } catch (const OrvellionError&) {
        // One failed track list costs only its own album.
        continue;
      }
      if (std::any_of(tracks.begin(), tracks.end(),
                      [&](const std::string& t) { return holdsWanted(t); })) {
        found.push_back(a);
      }
    }
    return found;
  }

 private:
  struct Forms {
    std::string match;
    std::string core;
  };

  bool holdsWanted(const std::string& track) const {
    const Forms t{normalizeForMatch(track), coreTitle(track)};
    return std::any_of(forms_.begin(), forms_.end(), [&](const Forms& w) {
      // Either form may agree. The core form must not be empty, or two titles that both reduce to
      // nothing would count as the same song.
      return t.match == w.match || (!t.core.empty() && t.core == w.core);
    });
  }

  std::vector<std::string> titles_;
  std::vector<Forms> forms_;
  std::string artist_;
  std::string artistID_;
  // Held by reference, so the browser must outlive this object.
  MusicBrainzAlbumBrowsing& albums_;
};

}  // namespace

std::vector<AlbumRef> recover(const std::string& title, const std::string& artist,
                              const std::vector<std::string>& alternateTitles,
                              MusicBrainzAlbumBrowsing& albums, std::size_t maxAlbumChecks) {
  const std::string songTitle = text::trim(title);
  const std::string songArtist = text::trim(artist);
  if (songTitle.empty() || songArtist.empty() || TaskContext::isCancelled()) return {};
  // The song's own title goes first; blank alternates are dropped.
  std::vector<std::string> wanted = {songTitle};
  for (const std::string& alternate : alternateTitles) {
    std::string t = text::trim(alternate);
    if (!t.empty()) wanted.push_back(std::move(t));
  }

  std::optional<std::string> artistID;
  try {
    artistID = albums.artistMBIDOrLead(songArtist);
  } catch (const OrvellionError&) {
    // Without an artist id there is no album list to ask for, so a failure ends the search here.
    return {};
  }
  if (!artistID || TaskContext::isCancelled()) return {};

  std::vector<AlbumRef> all;
  try {
    all = albums.albumReleaseGroups(*artistID);
  } catch (const OrvellionError&) {
    // An empty list lets both passes below run without sending a request.
    all.clear();
  }

  const Recovery recovery(std::move(wanted), songArtist, *artistID, albums);
  std::vector<AlbumRef> found =
      recovery.firstMatches(recovery.narrowed(recovery.listed(all, true, maxAlbumChecks)));
  // Compilations are reached only when no studio album matched, which includes the case where
  // their track lists could not be read.
  if (!found.empty()) return found;
  return recovery.firstMatches(recovery.narrowed(recovery.listed(all, false, maxAlbumChecks)));
}

CandidateSelection::ScoredCandidate option(const AlbumRef& album, const std::string& title,
                                           const std::string& artist) {
  ReleaseGroupRef group;
  group.id = album.id;
  group.title = ReleaseGroupRef::albumName(album.title);
  group.type = "Album";
  group.primaryType = "Album";
  if (album.isCompilation) group.secondaryTypes = {"Compilation"};
  group.date = album.date;
  group.firstReleaseDate = album.date;

  Candidate candidate;
  candidate.score = 0.0;
  candidate.recordingID = album.id;
  candidate.title = title;
  candidate.artistCredit = artist;
  candidate.artists = {artist};
  candidate.releaseGroups = {group};
  // With this source the menu labels the entry "by name" instead of showing its zero score as a
  // percentage.
  candidate.matchSource = Candidate::MatchSource::musicBrainzText;
  // If no group is chosen, the candidate still lists the album but stays unresolved.
  if (const auto chosen =
          CandidateSelection::bestReleaseGroup(candidate.releaseGroups, album.title)) {
    candidate = CandidateSelection::resolving(candidate, *chosen);
  }
  return {.candidate = std::move(candidate), .adjustedScore = 0.0, .keptAlbum = std::nullopt};
}

std::vector<std::string> alternateTitles(
    const std::vector<CandidateSelection::ScoredCandidate>& options, const std::string& title,
    const std::string& artist) {
  // Seeding the set with the song's own title keeps out spellings that differ from it only before
  // normalising.
  std::set<std::string> seen = {normalizeForMatch(title)};
  std::vector<std::string> titles;
  for (const CandidateSelection::ScoredCandidate& o : options) {
    const Candidate& c = o.candidate;
    if (c.matchSource != Candidate::MatchSource::fingerprint) continue;
    const auto optionTitle = text::trimmedNonEmpty(c.title);
    const auto credit = text::trimmedNonEmpty(c.artistCredit);
    // An option without a credit is skipped, since nothing shows that it belongs to the same
    // artist.
    if (!optionTitle || !credit || !namesMayMatch(*credit, artist)) continue;
    if (seen.insert(normalizeForMatch(*optionTitle)).second) titles.push_back(*optionTitle);
  }
  return titles;
}

}  // namespace orv::AlbumRecovery
