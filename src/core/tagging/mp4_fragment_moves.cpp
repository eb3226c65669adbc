#include "tagging/mp4_fragment_moves.h"

#include <algorithm>

#include "tagging/mp4_box.h"

namespace orv::Mp4FragmentMoves {
namespace {

std::vector<std::uint8_t> bigEndian(std::uint64_t value, std::uint32_t width) {
  std::vector<std::uint8_t> out(width);
  for (std::uint32_t i = 0; i < width; ++i) {
    out[i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
  }
  return out;
}

}  // namespace

std::optional<std::vector<Patch>> of(const Mp4SampleMap::Map& before,
                                     std::span<const std::uint8_t> saved) {
  std::vector<Patch> patches;
  const auto moov = std::find_if(before.boxes.begin(), before.boxes.end(),
                                 [](const Mp4SampleMap::Box& b) { return b.type == "moov"; });
  if (moov == before.boxes.end() || before.fields.empty()) return patches;
  // Everything after the box moves by what the file grew (or shrank) by;
  // everything before it stays. The map's boxes reach the end of the file.
  const std::uint64_t shift = saved.size() - before.boxes.back().end;  // modulo 2^64
  const auto moved = [&](std::uint64_t position) {
    return position >= moov->end ? position + shift : position;
  };
  for (const Mp4SampleMap::Field& field : before.fields) {
    // A field inside the box is not one TagLib leaves in its place.
    if (field.at >= moov->begin && field.at < moov->end) return std::nullopt;
    // A position inside the box points at no audio; it is left as it is.
    if (field.value >= moov->begin && field.value < moov->end) continue;
    const std::uint64_t at = moved(field.at);
    const std::uint64_t value = moved(field.value);
    const auto stored = MP4Box::number(saved, at, field.width);
    if (!stored || (*stored != field.value && *stored != value)) return std::nullopt;
    if (field.width == 4 && value > UINT32_MAX) return std::nullopt;
    if (*stored != value) patches.push_back({at, bigEndian(value, field.width)});
  }
  return patches;
}

}  // namespace orv::Mp4FragmentMoves
