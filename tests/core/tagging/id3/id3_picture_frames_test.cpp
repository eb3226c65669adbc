/*
 * Checks the reading of APIC frames from a raw ID3 tag, and the use of those frames to restore a
 * picture that was read without a usable image. ID3PictureFrames::pictures yields one entry for
 * each picture frame in tag order, and ID3PictureFrames::recovered compares such entries with a
 * list of Artwork. Made-up tags cover the flags and damaged layouts; files tagged by mutagen and
 * shared samples then go through ID3CompilationFrame::tagBytes first, which gets the tag out of
 * the audio file.
 */
#include <gtest/gtest.h>

#include "tagging/id3/id3_compilation_frame.h"
#include "tagging/id3/id3_picture_frames.h"
#include "testlib/id3_test_bytes.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using namespace test::id3;
using ID3PictureFrames::Picture;
using Entries = std::vector<std::optional<Picture>>;

// Lays out the frame data in its fixed order: encoding byte, MIME type with its terminator,
// picture type, description, image. The description must bring its own terminator, of one byte for
// Latin-1 and two for UTF-16, because the image starts right behind it.
ByteVec apic(std::uint8_t type, const ByteVec& image, const ByteVec& description = bytes("d\x00"),
             std::uint8_t encoding = 0) {
  return cat({ByteVec{encoding}, bytes("image/jpeg\x00"), ByteVec{type}, description, image});
}

// Puts a zero behind each 0xFF, so FF D8 becomes FF 00 D8. The scheme requires this for certain
// following bytes only, but a reader undoes it the same way: it drops the zero after FF.
ByteVec unsynchronised(const ByteVec& in) {
  ByteVec out;
  for (std::uint8_t b : in) {
    out.push_back(b);
    if (b == 0xFF) out.push_back(0x00);
  }
  return out;
}

TEST(ID3PictureFrames, ReadsTheAPICFramesOfATag) {
  const ByteVec jpeg = fakeJpeg('j');
  const ByteVec png = fakePng('p');
  const Picture front{3, jpeg};
  struct Case {
    const char* name;
    ByteVec tagBytes;
    // Three results must be kept apart. No value means that the tag could not be walked, an empty
    // list that it has no pictures, and an empty entry that a picture frame is there but could not
    // be read.
    std::optional<Entries> expected;
  };
  // The last two arguments of frame are its flag bytes. A compressed frame still takes up an
  // entry, so the count matches the number of APIC frames. The grouping row sets a flag without
  // supplying the byte it announces; skipping one would lose the encoding byte, so the data is
  // read as stored. The version 2.3 extended header gives its size as 6 without counting the 4
  // size bytes, hence 10 bytes in all.
  const std::vector<Case> cases = {
      {"v2.3 two pictures and a text",
       tag(3, cat({frame(3, "APIC", apic(3, jpeg)), textFrame(3, "TIT2", "x"),
                   frame(3, "APIC", apic(4, png))}),
           10),
       Entries{front, Picture{4, png}}},
      {"v2.4 data length indicator",
       tag(4, frame(4, "APIC", cat({ByteVec{0, 0, 0, 60}, apic(3, jpeg)}), 0, 0x01)),
       Entries{front}},
      {"v2.4 without the indicator", tag(4, frame(4, "APIC", apic(3, jpeg))), Entries{front}},
      {"grouping byte that is not there falls back to the stored data",
       tag(4, frame(4, "APIC", apic(3, jpeg), 0, 0x40)), Entries{front}},
      {"v2.4 unsynchronised frame",
       tag(4, frame(4, "APIC", unsynchronised(apic(3, jpeg)), 0, 0x02)), Entries{front}},
      {"v2.3 unsynchronised tag",
       tag(3, unsynchronised(frame(3, "APIC", apic(3, jpeg))), 0, 0x80), Entries{front}},
      {"v2.3 extended header",
       tag(3, cat({ByteVec{0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, frame(3, "APIC", apic(3, jpeg))}), 0,
           0x40),
       Entries{front}},
      {"compressed frame then a readable one",
       tag(3, cat({frame(3, "APIC", cat({ByteVec{0, 0, 0, 60, 0x78, 0x9C}, ByteVec(30, 'z')}), 0,
                         0x80),
                   frame(3, "APIC", apic(4, png))})),
       Entries{std::nullopt, Picture{4, png}}},
      {"image of another kind", tag(3, frame(3, "APIC", apic(3, bytes("BMxxxxxxxx")))),
       Entries{std::nullopt}},
      {"empty image", tag(3, frame(3, "APIC", apic(3, {}))), Entries{std::nullopt}},
      {"utf16 description",
       tag(3, frame(3, "APIC", apic(3, jpeg, ByteVec{0xFF, 0xFE, 'd', 0, 0, 0}, 1))),
       Entries{front}},
      {"utf16 description without room for its terminator",
       tag(3, frame(3, "APIC", cat({bytes("\x01image/jpeg\x00\x03"), ByteVec{'d', 0}}))),
       Entries{std::nullopt}},
      {"no MIME terminator", tag(3, frame(3, "APIC", bytes("\x00image/jpeg"))),
       Entries{std::nullopt}},
      {"type byte above 20 kept as stored", tag(3, frame(3, "APIC", apic(25, jpeg))),
       Entries{Picture{25, jpeg}}},
      {"no pictures", tag(3, textFrame(3, "TIT2", "x")), Entries{}},
      {"version 2.2", tag(2, frame(2, "PIC", cat({bytes("\x00JPG\x03" "d\x00"), jpeg}))),
       std::nullopt},
      {"invalid frame id", tag(3, cat({frame(3, "APIC", apic(3, jpeg)), textFrame(3, "tit2", "x")})),
       std::nullopt},
      {"frame past the tag end", [&] {
         ByteVec t = tag(3, frame(3, "APIC", apic(3, jpeg)));
         // Byte 16 is the second lowest of the four size bytes, so 0x10 there claims at least 4096
         // bytes, far beyond the end of the tag.
         t[16] = 0x10;
         return t;
       }(),
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ID3PictureFrames::pictures(c.tagBytes), c.expected) << c.name;
  }
}

// A picture can be restored when exactly one is broken and exactly one raw image is left after the
// known ones are matched. With two of either, there would be no telling which belongs where.
TEST(ID3PictureFrames, ReplacesTheOneBrokenPicture) {
  const auto art = [](const ByteVec& b, Artwork::PictureType t) { return Artwork(Bytes(b), t); };
  const ByteVec jpegA = fakeJpeg('a');
  const ByteVec pngB = fakePng('b');
  const ByteVec jpegC = fakeJpeg('c');
  const Artwork goodA = art(jpegA, Artwork::PictureType::frontCover);
  const Artwork goodB = art(pngB, Artwork::PictureType::backCover);
  // The bytes match no image format, so hasImage is false, which marks the picture as broken.
  const Artwork broken = art(bytes("not an image"), Artwork::PictureType::other);
  ASSERT_TRUE(goodA.hasImage);
  ASSERT_FALSE(broken.hasImage);
  const std::vector<Artwork> three = {goodA, broken, goodB};
  // The frames are in another order than the pictures, so matching has to go by image bytes. jpegA
  // and pngB are already known, which leaves jpegC for the broken slot.
  const Entries frames = {Picture{4, pngB}, Picture{7, jpegC}, Picture{3, jpegA}};

  const auto out = ID3PictureFrames::recovered(three, frames);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], goodA);
  // The type comes from the frame too: 7 is the lead artist, replacing the `other` of the broken
  // picture.
  EXPECT_EQ(out[1], art(jpegC, Artwork::PictureType::leadArtist));
  EXPECT_EQ(out[2], goodB);

  // A type byte that names no picture type becomes `other`.
  const auto odd = ID3PictureFrames::recovered({broken}, {Picture{25, jpegC}});
  EXPECT_EQ(odd, std::vector<Artwork>{art(jpegC, Artwork::PictureType::other)});

  struct Unchanged {
    const char* name;
    std::vector<Artwork> pictures;
    Entries frames;
  };
  // These lists must come back as they went in. In the row with two candidates, jpegA is known and
  // jpegC remains twice; equal bytes do not make it a single candidate.
  const std::vector<Unchanged> cases = {
      {"two broken",
       {goodA, broken, broken},
       {Picture{3, jpegA}, Picture{0, jpegC}, Picture{0, pngB}}},
      {"raw images all known", three, {Picture{3, jpegA}, Picture{4, pngB}, std::nullopt}},
      {"count differs", three, {Picture{3, jpegA}, Picture{4, pngB}}},
      {"two candidates left",
       {broken, goodA, goodB},
       {Picture{3, jpegC}, Picture{3, jpegC}, Picture{3, jpegA}}},
      {"nothing broken", {goodA, goodB}, {Picture{3, jpegC}, Picture{4, jpegC}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ID3PictureFrames::recovered(c.pictures, c.frames), c.pictures) << c.name;
  }
}

TEST(ID3PictureFrames, ReadsPicturesOfRealFiles) {
  if (toolsAvailable()) {
    test::TempDir dir;
    // The GIF data contains FF 00 on purpose: removing unsynchronisation where none was applied
    // would swallow that zero and change the image.
    const char* script = R"(
import sys
import mutagen
from mutagen.id3 import APIC
f = mutagen.File(sys.argv[1]); f.add_tags()
f.tags.add(APIC(encoding=1, mime='image/jpeg', type=3, desc='front', data=b'\xff\xd8\xff\xe0front'))
f.tags.add(APIC(encoding=3, mime='image/png', type=4, desc='b\u00e4ck', data=b'\x89PNG\r\n\x1a\nback'))
f.tags.add(APIC(encoding=0, mime='image/gif', type=18, desc='', data=b'GIF89a\xff\x00gif'))
f.save(v2_version=int(sys.argv[2]))
)";
    // mutagen orders the frames by description.
    const Entries expected = {Picture{18, bytes("GIF89a\xFF\x00gif")},
                              Picture{4, bytes("\x89PNG\r\n\x1A\n"
                                               "back")},
                              Picture{3, bytes("\xFF\xD8\xFF\xE0"
                                               "front")}};
    struct Run {
      std::string file;
      std::vector<std::string> ffmpeg;
      std::string version;
      AudioFormat format;
      bool unsynchronise = false;
    };
    const std::vector<Run> runs = {
        {"p3.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"}, "3", AudioFormat::mp3},
        {"p4.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"}, "4", AudioFormat::mp3},
        {"pu.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"}, "3", AudioFormat::mp3, true},
        {"p.wav", {}, "3", AudioFormat::wav},
        {"p.aiff", {}, "4", AudioFormat::aiff},
    };
    for (const auto& r : runs) {
      const std::string path = dir.file(r.file);
      ASSERT_TRUE(makeAudio(path, r.ffmpeg)) << r.file;
      ASSERT_NE(mutagen(script, {path, r.version}), "ERROR") << r.file;
      if (r.unsynchronise) {
        // Rewrites the finished file with unsynchronisation, so the same expected entries also
        // test its removal.
        ASSERT_TRUE(unsynchroniseWithMutagen(path)) << r.file;
      }
      const auto tagBytes = ID3CompilationFrame::tagBytes(test::readFile(path), r.format);
      ASSERT_TRUE(tagBytes) << r.file;
      EXPECT_EQ(ID3PictureFrames::pictures(*tagBytes), expected) << r.file;
    }
  }

  struct Case {
    const char* file;
    // No value means that the tag cannot be walked, whereas 0 means that it can and has no
    // pictures.
    std::optional<std::size_t> entries;
  };
  const std::vector<Case> cases = {
      {"b_image.mp3", 2},
      {"t_005411.id3", std::nullopt},    // frame sizes not synchsafe: not walkable
      {"t_itunes10.mp3", std::nullopt},  // version 2.2
      {"b_full.mp3", 0},
  };
  for (const auto& c : cases) {
    const auto file = test::readFile(test::sharedFixture(std::string("tagged-audio/") + c.file));
    const auto tagBytes = ID3CompilationFrame::tagBytes(file, AudioFormat::mp3);
    ASSERT_TRUE(tagBytes) << c.file;
    const auto found = ID3PictureFrames::pictures(*tagBytes);
    // Comparing presence first makes the size check below meaningful: when a list was found, the
    // row also has a count to compare with.
    ASSERT_EQ(found.has_value(), c.entries.has_value()) << c.file;
    if (found) {
      EXPECT_EQ(found->size(), *c.entries) << c.file;
    }
  }
}

}  // namespace
}  // namespace orv
