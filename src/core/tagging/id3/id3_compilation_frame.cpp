/*
 * Reads the compilation flag out of a raw ID3v2 tag. tagBytes cuts the tag out of a file's bytes,
 * and value expects such bytes, starting at the tag header. An absent result covers a missing tag
 * or frame as well as one that cannot be read as a number, so it differs from false.
 */
#include "tagging/id3/id3_compilation_frame.h"

#include <string_view>

#include "support/numbers.h"
#include "support/text.h"
#include "tagging/id3/id3v2_tag.h"

namespace orv::ID3CompilationFrame {

namespace {

// The first byte gives the text encoding and the rest is the text. Only the part before the first
// NUL counts, or all of it when there is none, so "1", NUL, "0" reads as 1.
std::optional<std::int64_t> number(std::span<const std::uint8_t> data) {
  if (data.empty()) return std::nullopt;
  const auto decoded = ID3v2::decodeText(data.subspan(1), data[0]);
  if (!decoded) return std::nullopt;
  const std::u32string first = decoded->substr(0, decoded->find(U'\0'));
  const std::string trimmed = text::trim(text::fromUtf32(first));
  if (trimmed.empty()) return std::nullopt;
  return numbers::parseInt(trimmed, true);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> tagBytes(std::span<const std::uint8_t> in,
                                                  AudioFormat format) {
  const auto range = ID3v2::locate(in, format);
  if (!range) return std::nullopt;
  const auto bytes = ID3v2::slice(in, range->offset, range->length);
  if (!bytes) return std::nullopt;
  // Copied, so the result does not depend on the lifetime of the input.
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::optional<bool> value(std::span<const std::uint8_t> inTag) {
  const auto header = ID3v2::header(inTag);
  if (!header) return std::nullopt;
  const auto stored = inTag.subspan(10, header->size);
  const bool unsynchronised = header->flags & ID3v2::tagFlagUnsynchronisation;
  // Declared outside the branch because body may point into it until the function ends.
  std::vector<std::uint8_t> resynced;
  std::span<const std::uint8_t> body = stored;
  // Up to version 2.3 unsynchronisation covers the whole tag and is undone here, before frames are
  // located. In 2.4 it applies frame by frame, so it is left to unwrapped below.
  if (unsynchronised && header->majorVersion < 4) {
    resynced = ID3v2::resynchronised(stored);
    body = resynced;
  }
  const auto start = ID3v2::firstFrameOffset(*header, body);
  if (!start) return std::nullopt;
  // Version 2.2 has three-character frame ids, later versions four.
  const std::string_view target = header->majorVersion == 2 ? "TCP" : "TCMP";
  const auto walk = ID3v2::frames(body, header->majorVersion, *start);
  for (const auto& frame : walk.frames) {
    if (frame.id != target) continue;
    const auto data =
        ID3v2::unwrapped(frame, header->majorVersion, unsynchronised && header->majorVersion == 4);
    // The first matching frame decides: when it is unreadable the result is absent, and later ones
    // are not tried.
    if (!data) return std::nullopt;
    const auto n = number(*data);
    if (!n) return std::nullopt;
    // A number other than zero counts as true, so "2" reads like "1".
    return *n != 0;
  }
  return std::nullopt;
}

}  // namespace orv::ID3CompilationFrame
