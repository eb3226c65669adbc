/*
 * Works out the playing time of an M4A from box payloads already in memory. The walk in
 * milliseconds stops at the first sound track with a usable media header and hands its numbers to
 * trackLength, which prefers the edit list's segment to the media duration. Both time scales must
 * be checked for zero before that call, because trackLength divides by them.
 */
#include "recognition/m4a_length.h"

#include <cstring>

#include "recognition/song_length.h"
#include "tagging/mp4_box.h"

namespace orv::M4ALength {

namespace {

// A track's length in milliseconds from its media header and edit list.
std::optional<std::int64_t> trackLength(std::int64_t movieScale, std::int64_t mediaScale,
                                        std::uint64_t mediaDuration,
                                        std::optional<std::int64_t> segment) {
  using SongLength::product;
  using SongLength::sum;
  // With a movie scale of 600, a media scale of 44100 and a segment of 1801, the product 79424100
  // plus 300, divided by 600, gives 132374 media units, and so 3001 ms.
  if (segment) {
    // The segment in movie units, converted to media units with rounding.
    const auto scaled = product(*segment, mediaScale);
    const auto rounded = scaled ? sum(*scaled, movieScale / 2) : std::nullopt;
    const auto ms = rounded ? product(*rounded / movieScale, 1000) : std::nullopt;
    if (!ms) return std::nullopt;
    return *ms / mediaScale;
  }
  // A larger value would turn negative in the cast below.
  if (mediaDuration > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  const auto ms = product(static_cast<std::int64_t>(mediaDuration), 1000);
  if (!ms) return std::nullopt;
  return *ms / mediaScale;
}

}  // namespace

std::optional<std::uint32_t> timescale(std::span<const std::uint8_t> p) {
  if (p.empty()) return std::nullopt;
  // Version 1 stores the two dates before the time scale in 8 bytes each, version 0 in 4: offset 4
  // + 16 = 20 against 4 + 8 = 12.
  if (p[0] == 1) return p.size() >= 24 ? MP4Box::u32(p, 20) : std::nullopt;
  return p.size() >= 16 ? MP4Box::u32(p, 12) : std::nullopt;
}

std::optional<std::uint64_t> duration(std::span<const std::uint8_t> p) {
  if (p.empty()) return std::nullopt;
  // The duration follows the 4-byte time scale, hence offset 24 here and 16 in version 0.
  if (p[0] == 1) {
    const auto d = MP4Box::u64(p, 24);
    if (!d || *d == UINT64_MAX) return std::nullopt;
    return d;
  }
  const auto d = p.size() >= 20 ? MP4Box::u32(p, 16) : std::nullopt;
  if (!d || *d == UINT32_MAX) return std::nullopt;
  return d;
}

std::optional<std::int64_t> singleSegment(std::span<const std::uint8_t> p) {
  if (p.size() < 8 || MP4Box::u32(p, 4) != 1u) return std::nullopt;
  std::int64_t segment = 0;
  std::int64_t mediaTime = 0;
  if (p[0] == 1) {
    const auto d = MP4Box::u64(p, 8);
    const auto t = MP4Box::u64(p, 16);
    if (!d || !t || *d == UINT64_MAX) return std::nullopt;
    segment = static_cast<std::int64_t>(*d);
    mediaTime = static_cast<std::int64_t>(*t);
  } else {
    const auto d = MP4Box::u32(p, 8);
    const auto t = MP4Box::u32(p, 12);
    if (!d || !t || *d == UINT32_MAX) return std::nullopt;
    segment = *d;
    // The signed cast matters: an empty edit is stored as -1, which would otherwise read as
    // 4294967295 and pass the test below.
    mediaTime = static_cast<std::int32_t>(*t);
  }
  // A 64-bit segment above INT64_MAX became negative in its cast and is refused here too.
  if (mediaTime < 0 || segment <= 0) return std::nullopt;
  return segment;
}

std::optional<std::int64_t> milliseconds(std::span<const std::uint8_t> moov) {
  const auto mvhd = MP4Box::find(moov, {"mvhd"});
  const auto movieScale = mvhd ? timescale(*mvhd) : std::nullopt;
  if (!movieScale || *movieScale == 0) return std::nullopt;
  for (const MP4Box::Child& child : MP4Box::children(moov)) {
    if (child.type != "trak") continue;
    const auto trak = moov.subspan(child.payloadBegin, child.payloadEnd - child.payloadBegin);
    const auto hdlr = MP4Box::find(trak, {"mdia", "hdlr"});
    // The handler type sits at offset 8, so the payload needs 12 bytes before the comparison may
    // read it.
    if (!hdlr || hdlr->size() < 12 || std::memcmp(hdlr->data() + 8, "soun", 4) != 0) continue;
    const auto mdhd = MP4Box::find(trak, {"mdia", "mdhd"});
    if (!mdhd) continue;
    const auto mediaScale = timescale(*mdhd);
    const auto mediaDuration = duration(*mdhd);
    if (!mediaScale || *mediaScale < 1 || !mediaDuration) continue;
    const auto elst = MP4Box::find(trak, {"edts", "elst"});
    // This track decides the answer even when trackLength gives none; later sound tracks are not
    // tried.
    return trackLength(*movieScale, *mediaScale, *mediaDuration,
                       elst ? singleSegment(*elst) : std::nullopt);
  }
  return std::nullopt;
}

}  // namespace orv::M4ALength
