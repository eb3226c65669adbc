/*
 * Keeps a save from altering ID3v1 bytes it had no reason to touch. The old block is captured with
 * `Before::of` ahead of the save, `changed` compares the values to find the fields that really
 * differ, and `kept` merges the old block into the saved contents afterwards. The capture must
 * come first, since the save may overwrite the block.
 */
#include "tagging/id3/id3v1_tag.h"

#include <algorithm>
#include <utility>

#include "model/tag_set.h"
#include "support/text.h"

namespace orv::ID3v1Tag {

namespace {

constexpr std::size_t blockLength = 128;

bool endsWithBlock(std::span<const std::uint8_t> contents) {
  if (contents.size() < blockLength) return false;
  const auto block = contents.last(blockLength);
  return block[0] == 'T' && block[1] == 'A' && block[2] == 'G';
}

// Byte range [start, end) of each field inside the block, in `Field` order.
constexpr std::pair<std::size_t, std::size_t> fieldRanges[] = {
    {3, 33}, {33, 63}, {63, 93}, {93, 97}, {97, 125}, {125, 127}, {127, 128}};

// Texts compare trimmed (blank counts as absent) and by canonical equivalence.
bool textChanged(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return !sameOptionalText(text::trimmedNonEmpty(a), text::trimmedNonEmpty(b));
}

}  // namespace

Before Before::of(std::span<const std::uint8_t> contents) {
  // `known` is true even without a block; that combination is what lets `kept` cut off a block
  // added by the save.
  return Before{true, trailing(contents)};
}

std::optional<std::vector<std::uint8_t>> trailing(std::span<const std::uint8_t> contents) {
  if (!endsWithBlock(contents)) return std::nullopt;
  const auto block = contents.last(blockLength);
  return std::vector<std::uint8_t>(block.begin(), block.end());
}

std::set<Field> changed(const Values& before, const Values& written) {
  std::set<Field> fields;
  if (textChanged(before.title, written.title)) fields.insert(Field::title);
  if (textChanged(before.artist, written.artist)) fields.insert(Field::artist);
  if (textChanged(before.album, written.album)) fields.insert(Field::album);
  // Compares the whole date text, so going from "2024" to "2024-05" marks the year as changed
  // although its four digits are the same.
  if (textChanged(before.releaseDate, written.releaseDate)) fields.insert(Field::year);
  if (textChanged(before.comment, written.comment)) fields.insert(Field::comment);
  if (before.trackNumber != written.trackNumber) fields.insert(Field::track);
  if (textChanged(before.genre, written.genre)) fields.insert(Field::genre);
  return fields;
}

std::optional<std::vector<std::uint8_t>> kept(const Before& original,
                                              std::span<const std::uint8_t> saved,
                                              const std::set<Field>& changed) {
  if (!endsWithBlock(saved)) return std::nullopt;
  // Without a look at the file before the save, the block may well be the
  // file's own: it stays.
  if (!original.known) return std::nullopt;
  const std::size_t head = saved.size() - blockLength;
  // The file had no block before, so the last 128 bytes are the save's addition: 5128 bytes become
  // 5000.
  if (!original.block || original.block->size() != blockLength) {
    return std::vector<std::uint8_t>(saved.begin(),
                                     saved.begin() + static_cast<std::ptrdiff_t>(head));
  }
  const auto newBlock = saved.last(blockLength);
  std::vector<std::uint8_t> block(newBlock.begin(), newBlock.end());
  // The index doubles as the `Field` value, so `fieldRanges` and the enum must keep the same
  // order. The "TAG" mark lies in no range and stays as saved.
  for (std::size_t f = 0; f < std::size(fieldRanges); ++f) {
    if (changed.count(static_cast<Field>(f))) continue;
    const auto [start, end] = fieldRanges[f];
    // Bytes 125 and 126 go with the track, not the comment: if just the comment changed, both
    // still come from the old block.
    std::copy(original.block->begin() + static_cast<std::ptrdiff_t>(start),
              original.block->begin() + static_cast<std::ptrdiff_t>(end),
              block.begin() + static_cast<std::ptrdiff_t>(start));
  }
  if (std::equal(block.begin(), block.end(), newBlock.begin(), newBlock.end())) return std::nullopt;
  std::vector<std::uint8_t> out(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(head));
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

}  // namespace orv::ID3v1Tag
