#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "model/tag_set.h"

// Same-size rewrite of the date frames of an ID3v2.3 or ID3v2.4 tag: TDRC
// (version 2.4), TYER and TDAT (version 2.3), and a lone TDOR that becomes TORY
// in version 2.3. The new frames take room from the tag's zero fill, so the tag
// never changes size and can be written in place inside a WAV or AIFF file.
namespace orv::ID3DateFrames {

struct Parts {
  std::int64_t year = 0;
  std::optional<std::int64_t> month;  // 1 to 12
  std::optional<std::int64_t> day;    // only with a month; a real day of that month
  friend bool operator==(const Parts&, const Parts&) = default;
};

// The tag's offset in the file and the bytes that replace it there (exactly as
// many as the tag had).
struct Patch {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// "TDRC", "TYER", "TDAT", "TIME": the frames every rewrite removes.
const std::set<std::string>& dateIDs();

std::optional<Patch> patch(std::span<const std::uint8_t> file, AudioFormat format,
                           const std::optional<std::string>& releaseDate);
// The file's contents with `patch` applied, or none when it gives none.
std::optional<std::vector<std::uint8_t>> rewritten(std::span<const std::uint8_t> file,
                                                   AudioFormat format,
                                                   const std::optional<std::string>& releaseDate);
// A tag (header first) rewritten to the same length, or none.
std::optional<std::vector<std::uint8_t>> rewritten(std::span<const std::uint8_t> tag,
                                                   const std::optional<std::string>& releaseDate);
// The new date frames for a tag of major version 3 or 4; empty without a date.
std::vector<std::uint8_t> frames(const std::optional<std::string>& releaseDate, int version);
std::optional<Parts> writtenParts(const std::optional<std::string>& releaseDate);
// The text of a version 2.4 TDRC frame for these parts: the four-digit year,
// then "-" and the two-digit month and day as far as the parts have them.
std::string tdrcText(const Parts& parts);
// Month and day read from a date text whose year is already known.
Parts parts(const std::string& text, std::int64_t year);
// The first four characters of a text frame's body when they are ASCII digits.
std::optional<std::string> leadingYear(std::span<const std::uint8_t> body);

}  // namespace orv::ID3DateFrames
