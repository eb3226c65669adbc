#include "tagging/mp4_audio_check.h"

#include <algorithm>
#include <set>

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
  const auto after =
      std::upper_bound(map.boxes.begin(), map.boxes.end(), position,
                       [](std::uint64_t p, const Box& box) { return p < box.begin; });
  if (after == map.boxes.begin() || position >= std::prev(after)->end) {
    return {map.boxes.size(), 0};
  }
  const auto index = static_cast<std::size_t>(std::prev(after) - map.boxes.begin());
  return {index, position - map.boxes[index].begin};
}

std::span<const std::uint8_t> boxBytes(std::span<const std::uint8_t> file, const Box& box) {
  return file.subspan(box.begin, box.end - box.begin);
}

bool samePlaces(const Map& before, const std::vector<std::uint64_t>& was, const Map& after,
                const std::vector<std::uint64_t>& is) {
  if (was.size() != is.size()) return false;
  for (std::size_t i = 0; i < was.size(); ++i) {
    const Place from = placeOf(before, was[i]);
    const Place to = placeOf(after, is[i]);
    if (from != to) return false;
    if (from.box < before.boxes.size() && before.boxes[from.box].type != after.boxes[to.box].type) {
      return false;
    }
  }
  return true;
}

}  // namespace

Before take(std::span<const std::uint8_t> file) {
  Before before;
  before.map = Mp4SampleMap::of(file);
  std::set<std::size_t> holding;
  for (const std::uint64_t sample : before.map.samples) {
    const Place place = placeOf(before.map, sample);
    if (place.box < before.map.boxes.size()) holding.insert(place.box);
  }
  for (const std::size_t box : holding) {
    before.digests.emplace_back(box, Hashing::sha256(boxBytes(file, before.map.boxes[box])));
  }
  return before;
}

bool kept(const Before& before, std::span<const std::uint8_t> written) {
  const Map after = Mp4SampleMap::of(written);
  if (!samePlaces(before.map, before.map.samples, after, after.samples) ||
      !samePlaces(before.map, before.map.fragments, after, after.fragments)) {
    return false;
  }
  return std::all_of(before.digests.begin(), before.digests.end(), [&](const auto& held) {
    const auto& [box, digest] = held;
    return box < after.boxes.size() &&
           Hashing::sha256(boxBytes(written, after.boxes[box])) == digest;
  });
}

}  // namespace orv::Mp4AudioCheck
