/*
 * Rebuilds the date frames of an ID3v2 tag while keeping the tag's length in bytes. `patch` finds
 * the tag in a file and hands it to the tag-level `rewritten`, which walks the frames, leaves out
 * the old date frames, puts the new ones where the first of them stood and fills the rest with
 * zeros. The new frames come from free text: `writtenParts` turns it into checked numbers,
 * `frames` turns those into bytes. A none result from the rewrite means there is nothing to write.
 */
#include "tagging/id3/id3_date_frames.h"

#include <algorithm>

#include "support/numbers.h"
#include "support/text.h"
#include "tagging/id3/id3v2_tag.h"

namespace orv::ID3DateFrames {

namespace {

// Pads but does not cut: 5 at width 2 gives "05", while 12024 at width 4 stays "12024".
std::string leftFilled(std::int64_t value, std::size_t width) {
  std::string digits = numbers::format(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

bool isLeapYear(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month indexes the table, so it must be 1 to 12; `parts` checks that before it calls.
std::int64_t daysInMonth(std::int64_t year, std::int64_t month) {
  static constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  return days[month - 1];
}

// The first two user-perceived characters of a text, as a decimal number.
std::optional<std::int64_t> leadingNumber(const std::string& piece) {
  const auto chars = text::characters(piece);
  std::string head;
  // Stopping after two characters drops a time that follows the day: "17T10:30" is read as 17.
  for (std::size_t i = 0; i < chars.size() && i < 2; ++i) head += chars[i];
  return numbers::parseInt(head, true);
}

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The size field counts the encoding byte but not the 10-byte header, so "2024" gives size 5 and a
// frame of 15 bytes. `digits` has to be ASCII, because its bytes go out unconverted under encoding
// 0.
std::vector<std::uint8_t> digitFrame(const std::string& id, const std::string& digits,
                                     int version) {
  std::vector<std::uint8_t> frame(id.begin(), id.end());
  const auto bodyLength = static_cast<std::uint32_t>(digits.size() + 1);
  const auto size =
      version == 4 ? ID3v2::synchsafeBytes(bodyLength) : ID3v2::plain32Bytes(bodyLength);
  frame.insert(frame.end(), size.begin(), size.end());
  frame.push_back(0);
  frame.push_back(0);
  frame.push_back(0);  // ISO-8859-1
  frame.insert(frame.end(), digits.begin(), digits.end());
  return frame;
}

}  // namespace

const std::set<std::string>& dateIDs() {
  // IDs of both versions are listed, so a TYER left in a version 2.4 tag goes too. TIME gets no
  // replacement, as `frames` writes no time of day.
  static const std::set<std::string> ids = {"TDRC", "TYER", "TDAT", "TIME"};
  return ids;
}

Parts parts(const std::string& text, std::int64_t year) {
  Parts result{year, std::nullopt, std::nullopt};
  std::vector<std::string> pieces;
  for (auto& piece : text::split(text, "-")) {
    // Dropping empty pieces makes "2024--05" read like "2024-05". The first piece stands for the
    // year and is not read here.
    if (!piece.empty()) pieces.push_back(std::move(piece));
  }
  if (pieces.size() < 2) return result;
  const auto month = leadingNumber(pieces[1]);
  if (!month || *month < 1 || *month > 12) return result;
  result.month = month;
  if (pieces.size() == 2) return result;
  const auto day = leadingNumber(pieces[2]);
  // A bad day costs just the day: "2023-02-29" keeps month 2 and has no day.
  if (day && *day >= 1 && *day <= daysInMonth(year, *month)) result.day = day;
  return result;
}

std::optional<Parts> writtenParts(const std::optional<std::string>& releaseDate) {
  if (!releaseDate) return std::nullopt;
  const std::string trimmed = text::trim(*releaseDate);
  if (trimmed.empty()) return std::nullopt;
  if (const auto year = TagNormalization::year(trimmed)) return parts(trimmed, *year);
  // Second chance for a text without a normalized year: four ASCII digits, then the end or a dash.
  // The dereference below relies on this digit test.
  if (trimmed.size() >= 4 &&
      std::all_of(trimmed.begin(), trimmed.begin() + 4,
                  [](char c) { return c >= '0' && c <= '9'; }) &&
      (trimmed.size() == 4 || trimmed[4] == '-')) {
    return parts(trimmed, *numbers::parseInt(trimmed.substr(0, 4), false));
  }
  return std::nullopt;
}

std::string tdrcText(const Parts& p) {
  std::string date = leftFilled(p.year, 4);
  if (p.month) {
    date += '-';
    date += leftFilled(*p.month, 2);
  }
  if (p.month && p.day) {
    date += '-';
    date += leftFilled(*p.day, 2);
  }
  return date;
}

std::vector<std::uint8_t> frames(const std::optional<std::string>& releaseDate, int version) {
  const auto p = writtenParts(releaseDate);
  if (!p) return {};
  if (version == 4) return digitFrame("TDRC", tdrcText(*p), 4);
  std::vector<std::uint8_t> out = digitFrame("TYER", leftFilled(p->year, 4), version);
  // TDAT holds the day before the month: 2024-05-17 becomes TYER "2024" and TDAT "1705". It has no
  // form for a month alone, so 2024-05 keeps just the year in version 2.3.
  if (p->month && p->day) {
    append(out, digitFrame("TDAT", leftFilled(*p->day, 2) + leftFilled(*p->month, 2), version));
  }
  return out;
}

std::optional<std::string> leadingYear(std::span<const std::uint8_t> body) {
  if (body.empty()) return std::nullopt;
  const auto decoded = ID3v2::decodeText(body.subspan(1), body[0]);
  if (!decoded || decoded->size() < 4) return std::nullopt;
  std::string year;
  for (std::size_t i = 0; i < 4; ++i) {
    const char32_t c = (*decoded)[i];
    if (c < U'0' || c > U'9') return std::nullopt;
    year.push_back(static_cast<char>(c));
  }
  return year;
}

std::optional<std::vector<std::uint8_t>> rewritten(std::span<const std::uint8_t> tag,
                                                   const std::optional<std::string>& releaseDate) {
  const auto header = ID3v2::header(tag);
  // A header flag can announce an extended header, unsynchronised bytes or a footer. Refusing them
  // lets the walk start at byte 10 and the frames be copied as stored.
  if (!header || header->majorVersion < 3 || header->flags != 0) return std::nullopt;
  const int version = header->majorVersion;
  const std::uint64_t tagEnd = std::uint64_t{header->size} + 10;
  const auto area = tag.first(static_cast<std::size_t>(tagEnd));
  const auto walk = ID3v2::frames(area, version, 10);
  // The area is rebuilt from the walked frames alone, so frames after an early stop would be lost.
  if (!walk.complete) return std::nullopt;

  std::optional<std::vector<std::uint8_t>> tory;
  if (version == 3) {
    const auto count = [&](const char* id) {
      return std::count_if(walk.frames.begin(), walk.frames.end(),
                           [&](const ID3v2::Frame& f) { return f.id == id; });
    };
    // Converts just the unambiguous case, one TDOR and no TORY; otherwise each TDOR is copied as
    // it is.
    if (count("TORY") == 0 && count("TDOR") == 1) {
      const auto tdor = std::find_if(walk.frames.begin(), walk.frames.end(),
                                     [](const ID3v2::Frame& f) { return f.id == "TDOR"; });
      if (const auto year = leadingYear(tdor->data)) tory = digitFrame("TORY", *year, 3);
    }
  }

  std::vector<std::uint8_t> area2;
  std::optional<std::size_t> insertAt;
  for (const auto& frame : walk.frames) {
    if (dateIDs().count(frame.id)) {
      // An index into the new area, not the old one: the frames kept so far end here.
      if (!insertAt) insertAt = area2.size();
      continue;
    }
    if (frame.id == "TDOR" && tory) {
      append(area2, *tory);
      continue;
    }
    append(area2, area.subspan(static_cast<std::size_t>(frame.offset),
                               static_cast<std::size_t>(frame.end() - frame.offset)));
  }
  const std::vector<std::uint8_t> newFrames = frames(releaseDate, version);
  // No date frame was found, none is to be added and no TDOR was converted.
  if (!insertAt && newFrames.empty() && !tory) return std::nullopt;
  area2.insert(area2.begin() + static_cast<std::ptrdiff_t>(insertAt.value_or(area2.size())),
               newFrames.begin(), newFrames.end());
  // The frames may use up the old padding but not outgrow it. With a size of 100 and 70 bytes of
  // other frames, a 15-byte TYER and a 15-byte TDAT just fit; with 71 bytes the rewrite is given
  // up.
  if (area2.size() > header->size) return std::nullopt;
  area2.resize(header->size, 0);

  std::vector<std::uint8_t> out(tag.begin(), tag.begin() + 10);
  append(out, area2);
  append(out, tag.subspan(static_cast<std::size_t>(tagEnd)));
  // Identical bytes count as no change, which spares the caller a pointless write.
  if (std::equal(out.begin(), out.end(), tag.begin(), tag.end())) return std::nullopt;
  return out;
}

std::optional<Patch> patch(std::span<const std::uint8_t> file, AudioFormat format,
                           const std::optional<std::string>& releaseDate) {
  const auto range = ID3v2::locate(file, format);
  if (!range) return std::nullopt;
  const auto tag = ID3v2::slice(file, range->offset, range->length);
  if (!tag) return std::nullopt;
  auto bytes = rewritten(*tag, releaseDate);
  if (!bytes || bytes->size() != tag->size()) return std::nullopt;
  return Patch{range->offset, std::move(*bytes)};
}

std::optional<std::vector<std::uint8_t>> rewritten(std::span<const std::uint8_t> file,
                                                   AudioFormat format,
                                                   const std::optional<std::string>& releaseDate) {
  const auto p = patch(file, format, releaseDate);
  if (!p) return std::nullopt;
  std::vector<std::uint8_t> out(file.begin(), file.end());
  // Overwrites in place; the patch is as long as the tag it replaces, so the bytes after it keep
  // their offsets.
  std::copy(p->bytes.begin(), p->bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(p->offset));
  return out;
}

}  // namespace orv::ID3DateFrames
