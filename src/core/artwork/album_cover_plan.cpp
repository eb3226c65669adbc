/*
 * Identifies pictures by their SHA-256, lets the songs' shown covers vote, and may replace a small
 * winner by a larger fetched picture. The result then goes through `sized`, and songs are matched
 * against both forms: the chosen picture for likeness, either one for already having it.
 */
#include "artwork/album_cover_plan.h"

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "artwork/artwork_merge.h"
#include "artwork/cover_look.h"

namespace orv::ArtworkMerge {
namespace {

struct Tally {
  Artwork picture;  // of the first song that showed it
  std::size_t votes = 0;
};

// The winner of the vote: more votes, then a cover no song fetched (the
// files' own), then the larger area, then the smaller SHA-256.
std::optional<Artwork> voteWinner(const std::vector<AlbumCoverSong>& songs) {
  std::map<std::string, Tally> tally;
  std::set<std::string> fetched;
  for (const AlbumCoverSong& song : songs) {
    // Noted before the vote filter, so a cover fetched for a song without a vote still counts as
    // fetched in the tie-break.
    if (song.fetched) fetched.insert(song.fetched->sha256Hex);
    if (!song.votes || !song.shown) continue;
    auto [entry, added] = tally.try_emplace(song.shown->sha256Hex, Tally{*song.shown, 0});
    ++entry->second.votes;
  }
  const Tally* winner = nullptr;
  auto rank = [&](const Tally& t) {
    // The smallest tuple wins, so votes and area are negated and false, meaning not fetched, sorts
    // first: 3 votes give -3 and beat 2 votes at -2.
    return std::make_tuple(-static_cast<std::int64_t>(t.votes),
                           fetched.count(t.picture.sha256Hex) != 0, -area(t.picture),
                           std::cref(t.picture.sha256Hex));
  };
  for (const auto& [sha, entry] : tally) {
    if (!winner || rank(entry) < rank(*winner)) winner = &entry;
  }
  if (!winner) return std::nullopt;
  return winner->picture;
}

// A small winner gives way to a fetched look-alike at least twice its size.
Artwork sizeFloor(const Artwork& winner, const std::vector<AlbumCoverSong>& songs) {
  const std::int64_t side = longestSide(winner);
  if (side >= 500) return winner;
  // A winner of 300 pixels needs a look-alike of at least 600; the floor of 2 covers a side of 0.
  const std::int64_t minimum = std::max<std::int64_t>(2, 2 * side);
  std::optional<Artwork> best;
  for (const AlbumCoverSong& song : songs) {
    if (!song.fetched || longestSide(*song.fetched) < minimum) continue;
    if (!CoverLook::alike(winner, *song.fetched)) continue;
    if (!best || area(*song.fetched) > area(*best)) best = song.fetched;
  }
  return best.value_or(winner);
}

}  // namespace

std::optional<AlbumCoverPlan> albumCoverPlan(const std::vector<AlbumCoverSong>& songs,
                                             const std::function<Artwork(const Artwork&)>& sized) {
  const auto winner = voteWinner(songs);
  if (!winner) return std::nullopt;
  const Artwork chosen = sizeFloor(*winner, songs);
  AlbumCoverPlan plan{sized(chosen), {}};
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const AlbumCoverSong& song = songs[i];
    if (!song.mayTake || !song.fetched) continue;
    // `sized` may return a picture with another hash, so a song showing either form already has
    // the cover and is not listed.
    if (song.shown && (song.shown->sha256Hex == chosen.sha256Hex ||
                       song.shown->sha256Hex == plan.cover.sha256Hex)) {
      continue;
    }
    if (CoverLook::alike(chosen, *song.fetched)) plan.takers.push_back(i);
  }
  if (plan.takers.empty()) return std::nullopt;
  return plan;
}

}  // namespace orv::ArtworkMerge
