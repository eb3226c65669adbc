/*
 * Turns a version 2.4 tag into a version 2.3 one in two layers. `toV23` walks the tag, drops or
 * renames a few frames, passes each remaining one through `body` and then writes new frame
 * headers, a new tag header, padding and the untouched rest of the file. `body` splits a frame's
 * data into fixed bytes, strings and a raw remainder as `layout` describes, and re-encodes just
 * the strings. Whatever cannot be carried over makes `toV23` return none instead of a partly
 * converted tag.
 */
#include "tagging/id3/id3_downgrade.h"

#include <algorithm>

#include "tagging/id3/id3v2_tag.h"

namespace orv::ID3V23Text {

namespace {

using Data = std::span<const std::uint8_t>;

// Index of the next terminator at or after `from`: a 00 byte for UTF-8, a 00
// 00 pair at an even distance for UTF-16.
std::optional<std::size_t> terminator(Data data, std::size_t from, std::uint8_t enc) {
  if (enc == 3) {
    for (std::size_t i = from; i < data.size(); ++i) {
      if (data[i] == 0) return i;
    }
    return std::nullopt;
  }
  // Steps by whole code units, so `from` must be the start of one. In 01 00 00 41, the letters
  // U+0100 and "A", the two zeros in the middle belong to different units and are not taken for a
  // terminator.
  for (std::size_t i = from; i + 1 < data.size(); i += 2) {
    if (data[i] == 0 && data[i + 1] == 0) return i;
  }
  return std::nullopt;
}

std::optional<std::u32string> scalars(Data bytes, std::uint8_t enc) {
  return ID3v2::decodeText(bytes, enc);
}

// Each string gets its own byte-order mark, FF FE, then little-endian units.
void utf16LE(const std::u32string& text, std::vector<std::uint8_t>& out) {
  out.push_back(0xFF);
  out.push_back(0xFE);
  const auto unit = [&](char32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  for (char32_t c : text) {
    if (c > 0xFFFF) {
      // Characters above U+FFFF need a surrogate pair: U+1F3B5 gives v = F3B5, units D83C and
      // DFB5, and the bytes 3C D8 B5 DF.
      const char32_t v = c - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(c);
    }
  }
}

// Where the strings of a frame begin and how many there are before raw bytes follow. `fixedEnd`
// counts from the start of the data, so 1 means that nothing stands between the encoding byte and
// the first string.
struct Layout {
  std::size_t fixedEnd = 1;          // end of the fixed bytes after the encoding byte
  std::optional<std::size_t> count;  // none: an open list to the end of the data
};

std::optional<Layout> layout(const std::string& id, Data data) {
  if (id == "IPLS" || (!id.empty() && id[0] == 'T')) return Layout{1, std::nullopt};
  if (id == "COMM" || id == "USLT" || id == "USER") {
    if (data.size() < 4) return std::nullopt;
    // The encoding byte and three language bytes come before the text.
    return Layout{4, std::nullopt};
  }
  // Just the description is re-encoded; the URL after it is copied as raw bytes.
  if (id == "WXXX") return Layout{1, 1};
  if (id == "APIC") {
    const auto zero = std::find(data.begin() + 1, data.end(), 0);
    if (zero == data.end() || zero + 1 == data.end()) return std::nullopt;
    // Skips the MIME type's zero and the picture type byte. With "image/png" in bytes 1 to 9, the
    // zero is at 10, the type at 11 and the description starts at 12.
    return Layout{static_cast<std::size_t>(zero - data.begin()) + 2, 1};
  }
  if (id == "GEOB") {
    if (data.size() < 2) return std::nullopt;
    const auto zero = std::find(data.begin() + 1, data.end(), 0);
    if (zero == data.end()) return std::nullopt;
    // No type byte here: two strings, file name and description, follow the MIME type directly,
    // then the object itself.
    return Layout{static_cast<std::size_t>(zero - data.begin()) + 1, 2};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> body(const std::string& id, Data data) {
  if (data.empty()) return std::nullopt;
  const std::uint8_t enc = data[0];
  // Encodings 0 and 1 exist in version 2.3 too, so such data needs no change and `toV23` copies
  // it.
  if (enc != 2 && enc != 3) return std::nullopt;
  const auto shape = layout(id, data);
  if (!shape) return std::nullopt;
  const std::size_t width = enc == 3 ? 1 : 2;

  std::vector<std::u32string> strings;
  bool lastUnterminated = false;
  std::size_t pos = shape->fixedEnd;
  if (!shape->count) {
    // A terminator at the very end leaves `pos` at the data's size, so it adds no empty string.
    // "A" 00 is one terminated string; "A" 00 "B" is two, the last one unterminated.
    while (pos < data.size()) {
      const auto end = terminator(data, pos, enc);
      const std::size_t stop = end.value_or(data.size());
      auto text = scalars(data.subspan(pos, stop - pos), enc);
      if (!text) return std::nullopt;
      strings.push_back(std::move(*text));
      if (!end) {
        lastUnterminated = true;
        pos = data.size();
      } else {
        pos = *end + width;
      }
    }
  } else {
    for (std::size_t k = 0; k < *shape->count; ++k) {
      const auto end = terminator(data, pos, enc);
      // Raw bytes follow these strings, so without a terminator there is no telling where they
      // begin.
      if (!end) return std::nullopt;
      auto text = scalars(data.subspan(pos, *end - pos), enc);
      if (!text) return std::nullopt;
      strings.push_back(std::move(*text));
      pos = *end + width;
    }
  }

  // The frame has one encoding byte for all its strings, so a single non-ASCII character makes
  // every string UTF-16. UTF-8 "A" 00 "é" becomes 01, FF FE 41 00, 00 00, FF FE E9 00.
  const bool wide = std::any_of(strings.begin(), strings.end(), [](const std::u32string& s) {
    return std::any_of(s.begin(), s.end(), [](char32_t c) { return c > 0x7F; });
  });
  std::vector<std::uint8_t> out;
  out.reserve(data.size() * 2);
  out.push_back(wide ? 1 : 0);
  out.insert(out.end(), data.begin() + 1,
             data.begin() + static_cast<std::ptrdiff_t>(shape->fixedEnd));
  for (std::size_t k = 0; k < strings.size(); ++k) {
    if (k > 0) out.insert(out.end(), wide ? 2 : 1, 0);
    if (wide) {
      utf16LE(strings[k], out);
    } else {
      for (char32_t c : strings[k]) out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  // Puts back a final terminator just where the source had one; counted strings were all
  // terminated.
  if (!strings.empty() && !lastUnterminated) out.insert(out.end(), wide ? 2 : 1, 0);
  if (shape->count)
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos), data.end());
  return out;
}

}  // namespace orv::ID3V23Text

namespace orv::ID3Downgrade {

namespace {

// A frame on its way into the new tag. The id may still be renamed; the data is a borrowed view,
// not a copy.
struct Kept {
  std::string id;
  std::span<const std::uint8_t> data;
};

// Frames whose version 2.3 form is not a byte copy with a new header: chapter
// frames hold whole frames (with version 2.4 sizes) inside their data.
bool holdsSubframes(const std::string& id) {
  return id == "CHAP" || id == "CTOC";
}

// Frames that carry an encoding byte in a layout the text re-encoder does not
// cover; with a version 2.4 encoding they cannot be carried over.
bool encodedOutsideLayouts(const std::string& id) {
  return id == "SYLT" || id == "COMR" || id == "OWNE";
}

// Tells something only for frames that start with an encoding byte, so callers test the id as
// well.
bool hasV24Encoding(std::span<const std::uint8_t> data) {
  return !data.empty() && (data[0] == 2 || data[0] == 3);
}

// Has to list the same ids as `layout`. One missing here would let a text that failed to convert
// be copied in its version 2.4 encoding.
bool carriesEncoding(const std::string& id) {
  return id == "IPLS" || id[0] == 'T' || id == "COMM" || id == "USLT" || id == "USER" ||
         id == "WXXX" || id == "APIC" || id == "GEOB";
}

}  // namespace

std::optional<std::vector<std::uint8_t>> toV23(std::span<const std::uint8_t> file) {
  const auto header = ID3v2::header(file);
  if (!header || header->majorVersion != 4 || header->flags != 0) return std::nullopt;
  const std::uint64_t tagEnd = std::uint64_t{header->size} + 10;
  const auto area = file.first(static_cast<std::size_t>(tagEnd));
  const auto walk = ID3v2::frames(area, 4, 10);
  if (!walk.complete) return std::nullopt;

  std::vector<Kept> kept;
  for (const auto& frame : walk.frames) {
    // The two versions lay out the frame flag bits differently, and a format flag can mean a
    // transformed body, so one flagged frame stops the conversion.
    if (frame.statusFlags != 0 || frame.formatFlags != 0) return std::nullopt;
    if (holdsSubframes(frame.id)) return std::nullopt;
    if (encodedOutsideLayouts(frame.id) && hasV24Encoding(frame.data)) return std::nullopt;
    // Version 2.3 does not define RVA2, so the frame is left out without stopping the conversion.
    if (frame.id == "RVA2") continue;
    kept.push_back({frame.id, frame.data});
  }

  const auto involvement = std::count_if(kept.begin(), kept.end(), [](const Kept& k) {
    return k.id == "TIPL" || k.id == "TMCL" || k.id == "IPLS";
  });
  // TIPL and TMCL both map to IPLS, which a tag may hold once. With two or more such frames none
  // is renamed.
  if (involvement == 1) {
    for (auto& k : kept) {
      if (k.id == "TIPL" || k.id == "TMCL") k.id = "IPLS";
    }
  }

  std::vector<std::uint8_t> framesOut;
  for (const auto& k : kept) {
    const auto converted = ID3V23Text::body(k.id, k.data);
    // A text in a version 2.4 encoding that cannot be re-encoded would be
    // unreadable in a version 2.3 tag.
    if (!converted && carriesEncoding(k.id) && hasV24Encoding(k.data)) return std::nullopt;
    const std::span<const std::uint8_t> data =
        converted ? std::span<const std::uint8_t>(*converted) : k.data;
    if (data.size() > 0xFFFFFFFFu) return std::nullopt;
    framesOut.insert(framesOut.end(), k.id.begin(), k.id.end());
    // Version 2.3 frame sizes are plain, not synchsafe: 200 bytes are stored as 00 00 00 C8, where
    // version 2.4 has 00 00 01 48.
    const auto size = ID3v2::plain32Bytes(static_cast<std::uint32_t>(data.size()));
    framesOut.insert(framesOut.end(), size.begin(), size.end());
    framesOut.push_back(0);
    framesOut.push_back(0);
    framesOut.insert(framesOut.end(), data.begin(), data.end());
  }

  const std::uint64_t oldSize = header->size;
  const std::uint64_t used = framesOut.size();
  std::uint64_t newSize = oldSize;
  // When the frames fit, the tag keeps its size and the audio its offset. Otherwise it grows with
  // 1024 bytes of fresh padding: 2100 bytes of frames in a 2000-byte area give 3124.
  if (used > oldSize) {
    const bool anchored = std::any_of(
        kept.begin(), kept.end(), [](const Kept& k) { return k.id == "ASPI" || k.id == "SEEK"; });
    // ASPI and SEEK describe positions in the file, which would be wrong once the audio moves.
    if (anchored) return std::nullopt;
    newSize = used + 1024;
    // The tag size has four bytes of 7 bits each, so it must stay below 2^28.
    if (newSize >= (std::uint64_t{1} << 28)) return std::nullopt;
  }

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(newSize + 10 + (file.size() - tagEnd)));
  out.insert(out.end(), file.begin(), file.begin() + 10);
  // Byte 3 is the major version. The flags byte is copied from the old header and is 0, as checked
  // above.
  out[3] = 3;
  const auto sizeBytes = ID3v2::synchsafeBytes(static_cast<std::uint32_t>(newSize));
  std::copy(sizeBytes.begin(), sizeBytes.end(), out.begin() + 6);
  out.insert(out.end(), framesOut.begin(), framesOut.end());
  out.resize(static_cast<std::size_t>(newSize + 10), 0);
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(tagEnd), file.end());
  return out;
}

}  // namespace orv::ID3Downgrade
