/*
 * Compares an MP4 file before and after a save by where its samples lie and by digests of the
 * boxes that hold them. `take` must run on the descriptor before the file is rewritten; `kept`
 * then maps the written file and sets it against that `Before`. Positions are compared relative to
 * their top-level box, so boxes may move in the file as long as their order stays.
 */
#include "tagging/mp4_audio_check.h"

#include <algorithm>
#include <set>

#include "support/file_io.h"

namespace orv::Mp4AudioCheck {
namespace {

using Mp4SampleMap::Box;
using Mp4SampleMap::Map;

// A position as the top-level box it lies in (its index; the number of boxes
// for a position past the end) and its distance from the box's start.
struct Place {
  std::size_t box = 0;
  std::uint64_t offset = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

Place placeOf(const Map& map, std::uint64_t position) {
  // Finds the first box starting after the position, so the one before it is the only candidate.
  // This needs the boxes sorted by their start.
  const auto after =
      std::upper_bound(map.boxes.begin(), map.boxes.end(), position,
                       [](std::uint64_t p, const Box& box) { return p < box.begin; });
  if (after == map.boxes.begin() || position >= std::prev(after)->end) {
    return {map.boxes.size(), 0};
  }
  const auto index = static_cast<std::size_t>(std::prev(after) - map.boxes.begin());
  return {index, position - map.boxes[index].begin};
}

std::optional<Hashing::QuickDigest> digestOf(int fd, const Box& box) {
  return Hashing::quickDigest(fd, box.begin, box.end - box.begin);
}

bool samePlaces(const Map& before, const std::vector<std::uint64_t>& was, const Map& after,
                const std::vector<std::uint64_t>& is) {
  if (was.size() != is.size()) return false;
  for (std::size_t i = 0; i < was.size(); ++i) {
    const Place from = placeOf(before, was[i]);
    const Place to = placeOf(after, is[i]);
    // With a box moved from 1000 to 1500, a sample at 1040 must now be at 1540: both are 40 bytes
    // into the same box.
    if (from != to) return false;
    if (from.box < before.boxes.size() && before.boxes[from.box].type != after.boxes[to.box].type) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<Before> take(int fd) {
  Before before;
  {
    const auto file = FileIO::mapDescriptor(fd);
    if (!file) return std::nullopt;
    before.map = Mp4SampleMap::of(file->span());
  }
  // A set, so that a box holding many samples is digested once.
  std::set<std::size_t> holding;
  for (const std::uint64_t sample : before.map.samples) {
    const Place place = placeOf(before.map, sample);
    if (place.box < before.map.boxes.size()) holding.insert(place.box);
  }
  // A chunk or run whose samples run on past the box they start in holds
  // sample data in the boxes after it too.
  for (const Mp4SampleMap::Extent& extent : before.map.extents) {
    const auto& boxes = before.map.boxes;
    // Starts at the box the extent begins in and stops at the first box that starts at or after
    // its end. An extent beginning outside the boxes adds none.
    for (std::size_t box = placeOf(before.map, extent.begin).box;
         box < boxes.size() && boxes[box].begin < extent.end; ++box) {
      holding.insert(box);
    }
  }
  for (const std::size_t box : holding) {
    const auto digest = digestOf(fd, before.map.boxes[box]);
    if (!digest) return std::nullopt;
    before.digests.emplace_back(box, *digest);
  }
  return before;
}

// False means a difference was found; none means the file could not be mapped or a digest could
// not be taken, so a caller must tell the two apart.
std::optional<bool> kept(const Before& before, int fd, std::uint64_t unchangedFrom) {
  Map after;
  {
    const auto written = FileIO::mapDescriptor(fd);
    if (!written) return std::nullopt;
    after = Mp4SampleMap::of(written->span());
  }
  // The positions are compared first, so a misplaced sample is found without reading box contents
  // for digests.
  if (!samePlaces(before.map, before.map.samples, after, after.samples) ||
      !samePlaces(before.map, before.map.fragments, after, after.fragments)) {
    return false;
  }
  for (const auto& [box, digest] : before.digests) {
    if (box >= after.boxes.size()) return false;
    if (before.map.boxes[box].end <= unchangedFrom) continue;
    const auto now = digestOf(fd, after.boxes[box]);
    if (!now) return std::nullopt;
    if (*now != digest) return false;
  }
  return true;
}

}  // namespace orv::Mp4AudioCheck
