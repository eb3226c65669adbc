#include "recognition/mp3_length.h"

#include <algorithm>
#include <cstring>

#include "recognition/song_length.h"

namespace orv::MP3Length {

namespace {

constexpr std::int64_t kScanWindow = 65536;
// The least common multiple of the nine MPEG sample rates: a tick of
// 1/14,112,000 s divides every frame duration exactly.
constexpr std::int64_t kTicksPerSecond = 14112000;
// The header bits two frames of one stream share: all but the protection
// bit, the bit-rate index, the padding and private bits and the mode extension.
constexpr std::uint32_t kSameStreamMask = 0xFFFE0CCF;

bool isTag(std::span<const std::uint8_t> bytes, std::int64_t offset, const char* name) {
  const auto w = word(bytes, offset);
  return w && std::memcmp(bytes.data() + offset, name, 4) == 0;
}

std::optional<std::int64_t> fromTag(const InfoTag& tag, const MPEGFrameHeader& h) {
  const std::int64_t samplesPerFrame = h.lowSamplingFrequency ? 576 : 1152;
  const auto samples = SongLength::product(tag.frames, samplesPerFrame);
  if (!samples) return std::nullopt;
  const auto played = SongLength::product(*samples - tag.delay - tag.padding, 1000);
  if (!played) return std::nullopt;
  return *played / h.sampleRate;
}

// The constant-bit-rate estimate from the first two agreeing headers found
// from `scanStart` on.
std::optional<std::int64_t> fromBitrate(std::span<const std::uint8_t> b, std::int64_t scanStart,
                                        std::int64_t start, std::int64_t size) {
  const auto length = static_cast<std::int64_t>(b.size());
  const std::int64_t scanEnd = std::min(scanStart + kScanWindow, length);
  for (std::int64_t i = scanStart; i < scanEnd; ++i) {
    if (b[i] != 0xFF) continue;
    const auto w1 = word(b, i);
    if (!w1) break;
    const auto h1 = MPEGFrameHeader::parse(*w1);
    if (!h1) continue;
    const auto w2 = word(b, i + h1->frameLength);
    if (!w2 || !MPEGFrameHeader::parse(*w2) || ((h1->word ^ *w2) & kSameStreamMask) != 0) {
      continue;
    }
    const std::int64_t first = start + i;
    if (first >= size || h1->bitrate < 1) return std::nullopt;
    const auto bits = SongLength::product(size - first, 8 * kTicksPerSecond);
    const auto rounded = bits ? SongLength::sum(*bits, h1->bitrate / 2) : std::nullopt;
    if (!rounded) return std::nullopt;
    const auto ms = SongLength::product(*rounded / h1->bitrate, 1000);
    if (!ms) return std::nullopt;
    return *ms / kTicksPerSecond;
  }
  return std::nullopt;
}

std::optional<MPEGFrameHeader> firstLayer3(std::span<const std::uint8_t> bytes) {
  const auto w = word(bytes, 0);
  auto h = w ? MPEGFrameHeader::parse(*w) : std::nullopt;
  if (h && h->layer != 3) h.reset();
  return h;
}

// The audio bytes present after the first frame's header (as the tag's byte
// count is compared with them).
std::int64_t available(std::int64_t start, std::int64_t size) {
  return size - start - 4;
}

}  // namespace

std::optional<std::uint32_t> word(std::span<const std::uint8_t> bytes, std::int64_t offset) {
  return MPEGFrameHeader::at(bytes, offset);
}

InfoTag infoTag(std::span<const std::uint8_t> b, const MPEGFrameHeader& h) {
  InfoTag tag;
  const std::int64_t sideInfo =
      h.lowSamplingFrequency ? (h.channels == 2 ? 17 : 9) : (h.channels == 2 ? 32 : 17);
  const std::int64_t x = 4 + sideInfo;
  if (isTag(b, x, "Xing") || isTag(b, x, "Info")) {
    const std::uint32_t flags = word(b, x + 4).value_or(0);
    std::int64_t q = x + 8;
    if (flags & 0x1) {
      tag.frames = word(b, q).value_or(0);
      q += 4;
    }
    if (flags & 0x2) {
      tag.bytes = word(b, q).value_or(0);
      q += 4;
    }
    if (flags & 0x4) q += 100;
    if (flags & 0x8) q += 4;
    tag.end = q;
    if ((isTag(b, q, "LAME") || isTag(b, q, "Lavc") || isTag(b, q, "Lavf")) &&
        static_cast<std::int64_t>(b.size()) >= q + 24) {
      // Two 12-bit numbers packed into three bytes.
      tag.delay = std::int64_t{b[q + 21]} * 16 + b[q + 22] / 16;
      tag.padding = std::int64_t{b[q + 22] % 16} * 256 + b[q + 23];
    }
  }
  if (b.size() >= 54 && isTag(b, 36, "VBRI") && ((b[40] << 8) | b[41]) == 1) {
    tag.bytes = *word(b, 46);
    tag.frames = *word(b, 50);
    tag.vbri = true;
  }
  return tag;
}

std::optional<std::int64_t> milliseconds(std::span<const std::uint8_t> b, std::int64_t start,
                                         std::int64_t size) {
  std::int64_t scanStart = 0;
  if (const auto h = firstLayer3(b)) {
    InfoTag tag = infoTag(b, *h);
    const std::int64_t avail = available(start, size);
    // A file longer than its tag says is one stream joined to another: the
    // tag's count covers only the first.
    if (!tag.vbri && tag.end != 0 && tag.bytes != 0 && avail > 0 &&
        avail - tag.bytes > (tag.bytes >> 4)) {
      tag.frames = 0;
    }
    // A file holding fewer bytes than its tag counts was cut short: the
    // frame count still gives the length of the song it was made from.
    if (tag.frames != 0) return fromTag(tag, *h);
    if (tag.bytes != 0) scanStart = h->frameLength;  // the first frame holds the tag
  }
  return fromBitrate(b, scanStart, start, size);
}

}  // namespace orv::MP3Length
