// The MP4 box walk and the "moov" length reader on boxes built by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recognition/m4a_length.h"
#include "recognition/song_length_reader.h"
#include "tagging/mp4_box.h"
#include "testlib/mp4_test_boxes.h"

namespace orv {
namespace {

using Bytes8 = test::mp4::BoxBytes;
using test::mp4::append32;
using test::mp4::append64;
using test::mp4::box;
using test::mp4::join;

// Version-0 header payloads.
Bytes8 mvhd(std::uint32_t timescale) {
  // Twelve zero bytes stand for the version, the flags and two 32-bit times, so the timescale
  // lands at payload offset 12, where version 0 keeps it.
  Bytes8 p(12, 0);
  append32(p, timescale);
  // The movie duration stays 0, so no expected length can come from it.
  append32(p, 0);
  return p;
}
Bytes8 mdhd(std::uint32_t timescale, std::uint32_t duration) {
  Bytes8 p(12, 0);
  append32(p, timescale);
  append32(p, duration);
  return p;
}
Bytes8 mdhdV1(std::uint32_t timescale, std::uint64_t duration) {
  // Version 1 widens the two times to 64 bits, which moves the timescale to offset 4 + 8 + 8 = 20;
  // the leading 1 announces that layout.
  Bytes8 p(20, 0);
  p[0] = 1;
  append32(p, timescale);
  append64(p, duration);
  return p;
}
Bytes8 hdlr(const char* kind) {
  // The handler type sits at offset 8. Exactly four characters are copied from kind, so it must
  // hold at least four.
  Bytes8 p(8, 0);
  p.insert(p.end(), kind, kind + 4);
  p.resize(24, 0);
  return p;
}
// An edit list of version 0 with (segment duration, media time) entries.
Bytes8 elst(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> entries) {
  Bytes8 p(4, 0);
  append32(p, static_cast<std::uint32_t>(entries.size()));
  for (const auto& [segment, time] : entries) {
    append32(p, segment);
    // The media time is signed; the cast keeps its bits, so -1 goes out as 0xFFFFFFFF, the mark of
    // an empty edit.
    append32(p, static_cast<std::uint32_t>(time));
  }
  return p;
}

Bytes8 trak(const char* kind, const Bytes8& mediaHeader, const Bytes8& edits = {}) {
  // With no edits the "edts" box is left out altogether rather than written empty.
  Bytes8 payload = edits.empty() ? Bytes8{} : box("edts", box("elst", edits));
  const Bytes8 mdia = box("mdia", join({box("hdlr", hdlr(kind)), box("mdhd", mediaHeader)}));
  payload.insert(payload.end(), mdia.begin(), mdia.end());
  return box("trak", payload);
}

Bytes8 moov(std::initializer_list<Bytes8> traks) {
  // The result is the payload alone, without a "moov" header, because M4ALength::milliseconds
  // starts inside that box. The timescale of 1000 makes one edit list unit equal one millisecond.
  Bytes8 payload = box("mvhd", mvhd(1000));
  for (const Bytes8& t : traks) payload.insert(payload.end(), t.begin(), t.end());
  return payload;
}

TEST(M4ALengthTest, FirstSoundTrackWithItsEditList) {
  // 441,000 units at 44,100 Hz: 10 s.
  EXPECT_EQ(M4ALength::milliseconds(moov({trak("soun", mdhd(44100, 441000))})), 10000);
  EXPECT_EQ(M4ALength::milliseconds(moov({trak("soun", mdhdV1(44100, 441000))})), 10000);
  // A video track first: the sound track after it counts.
  EXPECT_EQ(M4ALength::milliseconds(
                moov({trak("vide", mdhd(600, 60000)), trak("soun", mdhd(44100, 882000))})),
            20000);
  // A single segment of 9,500 movie units (1/1000 s) trims the priming.
  EXPECT_EQ(
      M4ALength::milliseconds(moov({trak("soun", mdhd(44100, 441000), elst({{9500, 1024}}))})),
      9500);
  // Two entries, or an empty edit, leave the media duration.
  EXPECT_EQ(M4ALength::milliseconds(
                moov({trak("soun", mdhd(44100, 441000), elst({{500, -1}, {9500, 0}}))})),
            10000);
  // A lone entry is still ignored when its media time is -1, so its 9,500 is not taken as the
  // length.
  EXPECT_EQ(M4ALength::milliseconds(moov({trak("soun", mdhd(44100, 441000), elst({{9500, -1}}))})),
            10000);
}

// An unusable media header gives no length at all, while an unusable edit only falls back to the
// media duration. In the last case, INT64_MAX / 10 seconds would overflow 64 bits once multiplied
// by 1000.
TEST(M4ALengthTest, UnknownDurationsAndBrokenTracksGiveNoLength) {
  // All ones: the duration of a fragmented or unfinished file is unknown.
  EXPECT_EQ(M4ALength::milliseconds(moov({trak("soun", mdhd(44100, 0xFFFFFFFF))})), std::nullopt);
  EXPECT_EQ(M4ALength::milliseconds(moov({trak("soun", mdhdV1(44100, UINT64_MAX))})), std::nullopt);
  EXPECT_EQ(
      M4ALength::milliseconds(moov({trak("soun", mdhd(44100, 441000), elst({{0xFFFFFFFF, 0}}))})),
      10000);
  // A timescale of 0 must be caught before it is used as a divisor.
  EXPECT_EQ(M4ALength::milliseconds(moov({trak("soun", mdhd(0, 441000))})), std::nullopt);
  EXPECT_EQ(M4ALength::milliseconds(moov({trak("vide", mdhd(600, 6000))})), std::nullopt);
  EXPECT_EQ(M4ALength::milliseconds(box("trak", Bytes8(40, 0))), std::nullopt);
  // A 64-bit duration too large to compute with.
  EXPECT_EQ(M4ALength::milliseconds(moov({trak("soun", mdhdV1(1, INT64_MAX / 10))})), std::nullopt);
}

TEST(MP4BoxTest, ChildrenStopAtTheFirstMalformedBox) {
  Bytes8 list = join({box("free", Bytes8(4, 0)), box("skip", {})});
  Bytes8 large;  // a 64-bit size
  // A 32-bit size of 1 means the real size follows the type as 64 bits: here 20, a 16-byte header
  // and 4 bytes of payload.
  append32(large, 1);
  large.insert(large.end(), {'w', 'i', 'd', 'e'});
  append64(large, 20);
  append32(large, 0);
  list.insert(list.end(), large.begin(), large.end());
  const Bytes8 tooLong = box("long", Bytes8(4, 0));
  // The last byte is dropped, so this box claims 12 bytes where 11 remain. It is left out, and the
  // three before it are kept.
  list.insert(list.end(), tooLong.begin(), tooLong.end() - 1);

  const auto children = MP4Box::children(list);
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].type, "free");
  EXPECT_EQ(children[2].type, "wide");
  // Offsets count from the start of the list: 12 bytes of "free", 8 of "skip", then the 16-byte
  // header.
  EXPECT_EQ(children[2].payloadBegin, 8u + 12u + 16u);
  EXPECT_EQ(children[2].payloadEnd, 8u + 12u + 20u);

  const Bytes8 nested = box("moov", box("trak", box("mdia", Bytes8{1, 2, 3})));
  const auto found = MP4Box::find(nested, {"moov", "trak", "mdia"});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(Bytes8(found->begin(), found->end()), (Bytes8{1, 2, 3}));
  // The path is followed one level at a time, so leaving out "trak" finds nothing.
  EXPECT_FALSE(MP4Box::find(nested, {"moov", "mdia"}).has_value());
}

std::optional<std::vector<std::uint8_t>> moovOf(const Bytes8& file) {
  return SongLengthReader::moov(
      [&](std::int64_t offset, std::int64_t count) {
        // The callback mimics reading a file: nothing from outside it, and a short result when the
        // range passes its end.
        if (offset < 0 || offset >= static_cast<std::int64_t>(file.size())) return Bytes8{};
        const auto end =
            std::min<std::int64_t>(offset + count, static_cast<std::int64_t>(file.size()));
        return Bytes8(file.begin() + offset, file.begin() + end);
      },
      static_cast<std::int64_t>(file.size()));
}

TEST(MP4BoxTest, TopLevelWalkFindsTheMoovPayload) {
  const Bytes8 payload = moov({trak("soun", mdhd(44100, 441000))});
  const Bytes8 file =
      join({box("ftyp", Bytes8(8, 0)), box("mdat", Bytes8(500, 0)), box("moov", payload)});
  EXPECT_EQ(moovOf(file), payload);

  // A size of 0 runs to the end of the file.
  Bytes8 toEnd = box("ftyp", Bytes8(8, 0));
  // This header is written by hand, as box() would fill in the true size.
  append32(toEnd, 0);
  toEnd.insert(toEnd.end(), {'m', 'o', 'o', 'v'});
  toEnd.insert(toEnd.end(), payload.begin(), payload.end());
  EXPECT_EQ(moovOf(toEnd), payload);

  // A size of 5 ends the walk.
  Bytes8 broken = box("ftyp", Bytes8(8, 0));
  // A box cannot be smaller than its own 8-byte header, so the valid "moov" behind this one must
  // stay unfound.
  append32(broken, 5);
  broken.insert(broken.end(), {'f', 'r', 'e', 'e'});
  const Bytes8 after = box("moov", payload);
  broken.insert(broken.end(), after.begin(), after.end());
  EXPECT_EQ(moovOf(broken), std::nullopt);
  EXPECT_EQ(moovOf(box("ftyp", Bytes8(8, 0))), std::nullopt);
  EXPECT_EQ(moovOf(Bytes8(7, 0)), std::nullopt);
}

}  // namespace
}  // namespace orv
