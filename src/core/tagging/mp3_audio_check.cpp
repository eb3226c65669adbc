#include "tagging/mp3_audio_check.h"

#include <cstring>
#include <string_view>

#include "tagging/id3/id3v2_tag.h"
#include "tagging/mpeg_frame_header.h"

namespace orv::Mp3AudioCheck {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Whole frames that must follow one another, each header where the frame
// before ends, before bytes count as audio: a picture or a text in a tag may
// hold a frame header by chance, hardly four that chain.
constexpr int kChainFrames = 4;

// The header bits that the frames of one stream share: sync, version, layer
// and sample rate.
constexpr std::uint32_t kStreamBits = 0xFFFE0C00;

bool textAt(Bytes file, std::size_t at, std::string_view text) {
  return at <= file.size() && file.size() - at >= text.size() &&
         std::memcmp(file.data() + at, text.data(), text.size()) == 0;
}

// The length of the ID3v2 tag whose header starts at `at` (header, body and a
// version 2.4 footer), as players and TagLib skip it; none without a header.
std::optional<std::size_t> id3v2Length(Bytes file, std::size_t at) {
  if (!textAt(file, at, "ID3") || file.size() - at < 10) return std::nullopt;
  const std::uint8_t* h = file.data() + at;
  if (h[3] == 0xFF || h[4] == 0xFF) return std::nullopt;
  for (int i = 6; i < 10; ++i) {
    if (h[i] >= 0x80) return std::nullopt;
  }
  const std::size_t footer = h[3] == 4 && (h[5] & 0x10) != 0 ? 10 : 0;
  return 10 + std::size_t{ID3v2::synchsafe(file, at + 6)} + footer;
}

std::uint32_t littleEndian32(Bytes file, std::size_t at) {
  return std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 |
         std::uint32_t{file[at + 2]} << 16 | std::uint32_t{file[at + 3]} << 24;
}

// Whether the APE tag whose footer starts at `footer` is all that its footer
// says it is: TagLib takes the size and the header flag as they stand and
// rewrites every byte they claim. Its header is where the flag says, and each
// item it counts lies within it. A tag that states more than it holds claims
// bytes that are not its own, the audio before it first.
bool apeTagHoldsItsSize(Bytes file, std::size_t footer) {
  const std::uint32_t size = littleEndian32(file, footer + 12);
  const std::uint32_t items = littleEndian32(file, footer + 16);
  const bool withHeader = (littleEndian32(file, footer + 20) & 0x80000000U) != 0;
  if (size < 32 || size > footer + 32) return false;
  const std::size_t begin = footer + 32 - size;
  if (withHeader && (begin < 32 || !textAt(file, begin - 32, "APETAGEX"))) return false;
  std::size_t p = begin;
  for (std::uint32_t i = 0; i < items; ++i) {
    // A value's size and flags, then its key and a NUL, then the value.
    if (footer - p < 9) return false;
    const std::uint32_t valueSize = littleEndian32(file, p);
    const auto* key = file.data() + p + 8;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(key, 0, footer - p - 8));
    if (!nul) return false;
    p = static_cast<std::size_t>(nul - file.data()) + 1;
    if (valueSize > footer - p) return false;
    p += valueSize;
  }
  return true;
}

// True when the file ends with an APE tag, as TagLib finds one (its footer
// last, or before an ID3v1 block), that claims bytes it does not hold.
bool endsWithAnOverstatedApeTag(Bytes file) {
  for (const std::size_t after : {std::size_t{0}, std::size_t{128}}) {
    if (file.size() < after + 32) continue;
    const std::size_t footer = file.size() - after - 32;
    if (after != 0 && !textAt(file, file.size() - 128, "TAG")) continue;
    if (textAt(file, footer, "APETAGEX")) return !apeTagHoldsItsSize(file, footer);
  }
  return false;
}

// Where the tags that end a file begin, or go on: an APE tag's header (or the
// footer of one without a header), a Lyrics3 block, the ID3v1 block.
bool endTagAt(Bytes file, std::size_t at) {
  return textAt(file, at, "APETAGEX") || textAt(file, at, "LYRICSBEGIN") ||
         (at + 128 == file.size() && textAt(file, at, "TAG"));
}

std::optional<MPEGFrameHeader> frameHeaderAt(Bytes file, std::size_t at) {
  const auto word = MPEGFrameHeader::at(file, static_cast<std::int64_t>(at));
  return word ? MPEGFrameHeader::parse(*word) : std::nullopt;
}

// The header at `at` when it is one of the stream whose header word is
// `stream`.
std::optional<MPEGFrameHeader> streamHeaderAt(Bytes file, std::size_t at, std::uint32_t stream) {
  const auto h = frameHeaderAt(file, at);
  if (!h || (h->word & kStreamBits) != (stream & kStreamBits)) return std::nullopt;
  return h;
}

// The end of the frame at `at` when it is whole and of the stream.
std::optional<std::size_t> frameEnd(Bytes file, std::size_t at, std::uint32_t stream) {
  const auto h = streamHeaderAt(file, at, stream);
  if (!h || static_cast<std::size_t>(h->frameLength) > file.size() - at) return std::nullopt;
  return at + static_cast<std::size_t>(h->frameLength);
}

// Whether a tag begins inside the frame [at, end): the frame was cut short
// where the tags after the audio begin, and what follows its header is theirs.
bool cutByTag(Bytes file, std::size_t at, std::size_t end) {
  for (std::size_t p = at + 4; p < end; ++p) {
    const std::uint8_t b = file[p];
    if ((b == 'A' || b == 'L' || b == 'T') && endTagAt(file, p)) return true;
    if (b == 'I' && id3v2Length(file, p)) return true;
  }
  return false;
}

bool chainAt(Bytes file, std::size_t at) {
  const auto first = frameHeaderAt(file, at);
  if (!first) return false;
  std::size_t p = at;
  for (int i = 0; i < kChainFrames; ++i) {
    const auto end = frameEnd(file, p, first->word);
    if (!end) return false;
    p = *end;
  }
  return true;
}

// The first chain of frames from `from` on. The search ends at the tags that
// end the file, so that nothing they hold is taken for audio. An ID3v2 tag on
// the way is searched like any other bytes: only the tags that start the file
// are skipped by the size they state (`leadingTagsEnd`). A tag elsewhere,
// after junk or a first frame, may state a size that runs over frames a
// player plays, and TagLib rewrites all that size as the tag's.
std::optional<std::size_t> nextChain(Bytes file, std::size_t from) {
  for (std::size_t p = from; p < file.size(); ++p) {
    const std::uint8_t b = file[p];
    if (b == 0xFF && chainAt(file, p)) return p;
    if ((b == 'A' || b == 'L' || b == 'T') && endTagAt(file, p)) return std::nullopt;
  }
  return std::nullopt;
}

// Where the ID3v2 tags that start the file end, one after the other, as
// players and TagLib skip them.
std::size_t leadingTagsEnd(Bytes file) {
  std::size_t p = 0;
  while (const auto length = id3v2Length(file, p)) {
    if (*length > file.size() - p) return file.size();
    p += *length;
  }
  return p;
}

}  // namespace

std::optional<Audio> audio(Bytes file) {
  const auto start = nextChain(file, leadingTagsEnd(file));
  if (!start) return std::nullopt;
  Audio found{*start, *start};
  std::size_t p = *start;
  std::uint32_t stream = frameHeaderAt(file, p)->word;
  for (;;) {
    // The last frame before other bytes is looked into: a tag in it means it
    // was cut short.
    const auto end = frameEnd(file, p, stream);
    if (end &&
        (*end == file.size() || streamHeaderAt(file, *end, stream) || !cutByTag(file, p, *end))) {
      p = found.end = *end;
      continue;
    }
    // A broken frame or other bytes: the audio goes on where frames chain
    // again, and ends before them when none do. The search starts past a
    // header here (no tag starts with one), so that the walk always moves.
    const auto resumed = nextChain(file, frameHeaderAt(file, p) ? p + 1 : p);
    if (!resumed) break;
    p = *resumed;
    stream = frameHeaderAt(file, p)->word;
  }
  return found;
}

bool kept(Bytes original, Bytes written) {
  // A save rewrites all that an APE tag claims, also when too few frames
  // chain to tell the audio it cuts.
  if (endsWithAnOverstatedApeTag(original) &&
      !(written.size() == original.size() &&
        std::memcmp(written.data(), original.data(), original.size()) == 0)) {
    return false;
  }
  const auto before = audio(original);
  if (!before) return true;
  const auto start = nextChain(written, leadingTagsEnd(written));
  const std::size_t length = before->end - before->begin;
  return start && written.size() - *start >= length &&
         std::memcmp(written.data() + *start, original.data() + before->begin, length) == 0;
}

}  // namespace orv::Mp3AudioCheck
