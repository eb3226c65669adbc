/*
 * Checks what an Artwork works out from raw bytes alone: its format, pixel size, image flag and
 * digest. Small builders write JPEG and PNG headers byte by byte, and tables and single cases pass
 * them to the constructor and compare the results. The last test covers real pictures instead: a
 * Python script writes them to a temporary folder and prints the sizes PIL measures, and the test
 * reads the same files back and compares. That test needs /usr/bin/python3 with PIL and mutagen.
 */
#include "model/artwork.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/hashing.h"
#include "support/numbers.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using MIME = Artwork::MIME;
using PT = Artwork::PictureType;

// Takes ints so that hex literals and characters such as 'B' can be mixed in one list without
// narrowing errors; each is cut to its low eight bits.
Bytes bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> v;
  for (int b : values) v.push_back(static_cast<std::uint8_t>(b));
  return Bytes(std::move(v));
}

// Appends to a copy, so the result has a buffer of its own and `a` stays as it was. The storage
// checks on withBytes rely on this.
Bytes concat(const Bytes& a, std::vector<std::uint8_t> tail) {
  std::vector<std::uint8_t> v = a.toVector();
  v.insert(v.end(), tail.begin(), tail.end());
  return Bytes(std::move(v));
}

// A JPEG header: SOI, one segment with the given marker and body, then a
// start-of-frame marker with the given size, padded to `padding` bytes after it.
Bytes jpeg(int segmentMarker, std::vector<std::uint8_t> segmentBody, int sofMarker, int width,
           int height, std::size_t padding = 10) {
  // A segmentMarker of 0 leaves the first segment out, so the start of frame follows SOI directly.
  std::vector<std::uint8_t> v{0xFF, 0xD8};
  if (segmentMarker) {
    // A JPEG segment length counts its own two bytes but not the marker: a body of 20 bytes gives
    // 22, written high byte first as 00 16.
    const std::size_t len = segmentBody.size() + 2;
    v.insert(v.end(), {0xFF, static_cast<std::uint8_t>(segmentMarker),
                       static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len & 0xFF)});
    v.insert(v.end(), segmentBody.begin(), segmentBody.end());
  }
  // Height comes before width in a start of frame, the reverse of this function's parameters. The
  // stated length 0x11 is 17, so marker and segment take 19 bytes; nine are written here and the
  // default padding of 10 supplies the rest. With padding 0 the segment runs past the end of the
  // data.
  v.insert(v.end(), {0xFF, static_cast<std::uint8_t>(sofMarker), 0x00, 0x11, 0x08,
                     static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                     static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width)});
  v.insert(v.end(), padding, 0x00);
  return Bytes(std::move(v));
}

// Stops right after the height, at 24 bytes: 8 of signature, 4 of length, 4 of chunk type and 4
// each for width and height. Cutting it to 23 therefore loses the last byte of the height.
Bytes pngHeader(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> v{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,
                              0,    0,    0,    13,   'I',  'H',  'D',  'R'};
  for (std::uint32_t x : {w, h}) {
    // Writes the number high byte first, so 640 becomes 00 00 02 80. The shift must be signed, as
    // the loop ends when it reaches -8.
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
  }
  return Bytes(std::move(v));
}

TEST(Artwork, SniffsSizesAndImageFlag) {
  struct Case {
    std::string name;
    Bytes data;
    MIME mime;
    // Width first, then height; no value means that neither may be set.
    std::optional<std::pair<std::int64_t, std::int64_t>> size;
    bool hasImage;
  };
  // The zero body exposes a wrong match: 0xC4, 0xC8 and 0xCC lie among the start-of-frame markers
  // but are none, and a scan that took one for a frame would read 0 by 0 here instead of going on
  // to 7 by 9.
  const std::vector<std::uint8_t> segment(20, 0x00);
  const Case cases[] = {
      {"empty", Bytes(), MIME::unknown, std::nullopt, false},
      {"FF D8", bytes({0xFF, 0xD8}), MIME::unknown, std::nullopt, true},  // replaced below
      {"FF D8 FF", bytes({0xFF, 0xD8, 0xFF}), MIME::jpeg, std::nullopt, true},
      {"GIF 5 bytes", Bytes::fromString("GIF89"), MIME::unknown, std::nullopt, false},
      {"GIF 6 bytes", Bytes::fromString("GIF89a"), MIME::gif, std::nullopt, true},
      {"PNG 23 bytes", Bytes(pngHeader(5, 6).data(), 23), MIME::png, std::nullopt, true},
      {"PNG width 0", pngHeader(0, 6), MIME::png, std::nullopt, true},
      {"PNG", pngHeader(640, 480), MIME::png, std::pair<std::int64_t, std::int64_t>{640, 480},
       true},
      {"baseline", jpeg(0xE0, segment, 0xC0, 300, 200), MIME::jpeg,
       std::pair<std::int64_t, std::int64_t>{300, 200}, true},
      {"progressive", jpeg(0, {}, 0xC2, 1200, 1199), MIME::jpeg,
       std::pair<std::int64_t, std::int64_t>{1200, 1199}, true},
      {"DHT skipped", jpeg(0xC4, segment, 0xC1, 7, 9), MIME::jpeg,
       std::pair<std::int64_t, std::int64_t>{7, 9}, true},
      {"JPG skipped", jpeg(0xC8, segment, 0xC0, 7, 9), MIME::jpeg,
       std::pair<std::int64_t, std::int64_t>{7, 9}, true},
      {"DAC skipped", jpeg(0xCC, segment, 0xC0, 7, 9), MIME::jpeg,
       std::pair<std::int64_t, std::int64_t>{7, 9}, true},
      {"zero width", jpeg(0, {}, 0xC0, 0, 9), MIME::jpeg, std::nullopt, true},
      {"SOF too close to the end", jpeg(0xE0, segment, 0xC0, 7, 9, 0), MIME::jpeg, std::nullopt,
       true},
  };
  for (const auto& c : cases) {
    // Two bytes are one short of the FF D8 FF that counts as JPEG. This row is checked for type
    // and width only, so its hasImage entry is not compared.
    if (c.name == "FF D8") {
      Artwork a(c.data, PT::frontCover);
      EXPECT_EQ(a.mime, MIME::unknown);
      EXPECT_FALSE(a.pixelWidth);
      continue;
    }
    Artwork a(c.data, PT::frontCover);
    EXPECT_EQ(a.mime, c.mime) << c.name;
    // Must be an ASSERT, because the sizes are dereferenced below; a failure ends the test and
    // leaves the later rows unchecked.
    ASSERT_EQ(a.pixelWidth.has_value(), c.size.has_value()) << c.name;
    EXPECT_EQ(a.pixelHeight.has_value(), c.size.has_value()) << c.name;
    if (c.size) {
      EXPECT_EQ(*a.pixelWidth, c.size->first) << c.name;
      EXPECT_EQ(*a.pixelHeight, c.size->second) << c.name;
    }
    EXPECT_EQ(a.hasImage, c.hasImage) << c.name;
    EXPECT_EQ(a.sha256Hex, Hashing::sha256Hex(c.data.span())) << c.name;
  }
  // This is the SHA-256 of zero bytes: an empty picture has a digest too, not an empty text.
  EXPECT_EQ(Artwork(Bytes(), PT::other).sha256Hex,
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Artwork, SegmentLengthBelowTwoEndsTheScan) {
  // Since a length counts its own two bytes, 0 and 1 are impossible. Stepping on by one of them
  // would land the scan inside the length field itself.
  for (int len : {0, 1}) {
    std::vector<std::uint8_t> v{0xFF, 0xD8, 0xFF, 0xE0, 0x00, static_cast<std::uint8_t>(len)};
    v.insert(v.end(), 30, 0x00);
    Bytes b(std::move(v));
    // A start-of-frame marker further on must not be found.
    Bytes withSof = concat(b, {0xFF, 0xC0, 0, 0x11, 8, 0, 9, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(Artwork(withSof, PT::other).pixelWidth) << len;
  }
}

TEST(Artwork, UnknownFormatsAskTheImageReader) {
  // A 1x1 BMP.
  Bytes bmp =
      bytes({'B', 'M', 0x3A, 0,    0, 0, 0, 0, 0,    0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 1,    0,
             0,   0,   1,    0,    0, 0, 1, 0, 0x18, 0, 0,    0, 0, 0, 4,    0, 0, 0, 0x13, 0x0B,
             0,   0,   0x13, 0x0B, 0, 0, 0, 0, 0,    0, 0,    0, 0, 0, 0xFF, 0, 0, 0});
  // An unknown type does not mean that there is no picture: the BMP sets hasImage, yet its size
  // stays unset.
  Artwork a(bmp, PT::frontCover);
  EXPECT_EQ(a.mime, MIME::unknown);
  EXPECT_TRUE(a.hasImage);
  EXPECT_FALSE(a.pixelWidth);
  std::vector<std::uint8_t> noise;
  // A fixed seed gives the same noise in every run. The unsigned product wraps at 32 bits, and the
  // top byte is taken because the low bits of such a generator repeat after short periods.
  std::uint32_t x = 0x12345678;
  for (int i = 0; i < 512; ++i) {
    x = x * 1664525u + 1013904223u;
    noise.push_back(static_cast<std::uint8_t>(x >> 24));
  }
  noise[0] = 0x00;  // no magic bytes at the start
  EXPECT_FALSE(Artwork(Bytes(noise), PT::frontCover).hasImage);
}

TEST(Artwork, IdentityWithBytesAndUsableCover) {
  // Equal bytes give equal digests, but the picture type is part of equality too.
  Artwork front(pngHeader(2, 2), PT::frontCover);
  Artwork other(pngHeader(2, 2), PT::other);
  EXPECT_EQ(front.sha256Hex, other.sha256Hex);
  EXPECT_NE(front, other);

  // `same` has equal content in a separate buffer, so sharing its storage proves that withBytes
  // took the new buffer. One extra byte changes the digest, and then the old data is kept.
  Bytes same = pngHeader(2, 2);
  Artwork swapped = front.withBytes(same);
  EXPECT_TRUE(swapped.data.sharesStorageWith(same));
  EXPECT_EQ(swapped, front);
  Artwork unchanged = front.withBytes(concat(same, {0}));
  EXPECT_TRUE(unchanged.data.sharesStorageWith(front.data));

  // A usable cover needs a readable image and a type that is not one of the two file icons; the
  // last case has the right type but no image.
  EXPECT_TRUE(front.isUsableCover());
  EXPECT_FALSE(Artwork(pngHeader(2, 2), PT::fileIcon).isUsableCover());
  EXPECT_FALSE(Artwork(pngHeader(2, 2), PT::otherFileIcon).isUsableCover());
  EXPECT_FALSE(Artwork(Bytes::fromString("nothing"), PT::frontCover).isUsableCover());
  EXPECT_EQ(pictureTypeFromRaw(20), PT::publisherLogo);
  EXPECT_EQ(pictureTypeFromRaw(21), std::nullopt);
  EXPECT_EQ(std::string(rawValue(MIME::jpeg)), "jpeg");
}

TEST(Hashing, HexIsLowerCaseWithoutSeparators) {
  // 0x00 and 0x0F show that each byte keeps its leading zero, giving two digits per byte.
  const std::vector<std::uint8_t> b{0x00, 0x0F, 0xA0, 0xFF};
  EXPECT_EQ(Hashing::hex(b), "000fa0ff");
  EXPECT_EQ(Hashing::sha256Hex(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Real pictures, made by an image library and taken from other projects'
// tagged files, measured by an independent reader (Python's PIL).
TEST(Artwork, PixelSizesAgreeWithAnIndependentReader) {
  test::TempDir dir;
  // Draws six pictures and adds those embedded in the shared audio files, which ID3, MP4 and FLAC
  // tags each hold in a different place. The EXIF picture is marked as rotated, but PIL reports
  // the stored size of 17 by 1031, so Artwork must not swap the sides either.
  const std::string script = R"PY(
import glob, io, os, sys
from PIL import Image
import mutagen
from mutagen.mp4 import MP4
from mutagen.flac import FLAC
out, shared = sys.argv[1], sys.argv[2]
exif = Image.Exif()
exif[0x0112] = 6  # orientation: rotated
made = [
    ("baseline.jpg", dict(format="JPEG", quality=85), (321, 123)),
    ("progressive.jpg", dict(format="JPEG", progressive=True, quality=70), (640, 427)),
    ("exif.jpg", dict(format="JPEG", exif=exif.tobytes()), (17, 1031)),
    ("rgb.png", dict(format="PNG"), (1, 999)),
]
for name, opts, size in made:
    Image.new("RGB", size, (200, 30, 60)).save(os.path.join(out, name), **opts)
Image.new("LA", (45, 46)).save(os.path.join(out, "gray-alpha.png"), format="PNG")
Image.new("P", (77, 5)).save(os.path.join(out, "palette.png"), format="PNG")
n = 0
for f in sorted(glob.glob(os.path.join(shared, "*"))):
    try:
        m = mutagen.File(f)
    except Exception:
        continue
    if m is None or m.tags is None:
        continue
    pics = []
    if hasattr(m.tags, "getall"):
        pics = [p.data for p in m.tags.getall("APIC")] + [p.data for p in m.tags.getall("PIC")]
    elif isinstance(m, MP4):
        pics = [bytes(c) for c in m.tags.get("covr", [])]
    elif isinstance(m, FLAC):
        pics = [p.data for p in m.pictures]
    for data in pics:
        n += 1
        with open(os.path.join(out, "shared-%02d.img" % n), "wb") as fh:
            fh.write(data)
for f in sorted(os.listdir(out)):
    try:
        with Image.open(os.path.join(out, f)) as im:
            print(f, im.size[0], im.size[1])
    except Exception:
        print(f, "-", "-")
)PY";
  // The script needs a folder of its own: it measures everything in the picture folder, and would
  // report itself there as unreadable, which fails the "-" check below.
  test::TempDir scriptDir;
  test::writeFile(scriptDir.file("measure.py"), script);
  std::string output;
  ASSERT_EQ(test::runProgram({"/usr/bin/python3", scriptDir.file("measure.py"), dir.path(),
                              test::sharedFixture("tagged-audio")},
                             &output),
            0);
  std::istringstream lines(output);
  std::string name, w, h;
  int jpegs = 0, pngs = 0, shared = 0;
  // Splits on white space, three words to a line, which works because the script picks file names
  // without spaces.
  while (lines >> name >> w >> h) {
    Artwork a(Bytes(test::readFile(dir.file(name))), PT::frontCover);
    ASSERT_NE(w, "-") << name;
    ASSERT_TRUE(a.pixelWidth) << name;
    EXPECT_EQ(*a.pixelWidth, numbers::parseInt(w)) << name;
    EXPECT_EQ(*a.pixelHeight, numbers::parseInt(h)) << name;
    EXPECT_TRUE(a.hasImage) << name;
    jpegs += a.mime == MIME::jpeg;
    pngs += a.mime == MIME::png;
    shared += name.starts_with("shared-");
  }
  // The script draws three JPEGs and three PNGs itself, so these minimums also require at least
  // two and three from the shared files. Without them, an empty fixture folder would pass
  // unnoticed.
  EXPECT_GE(jpegs, 5);
  EXPECT_GE(pngs, 6);
  EXPECT_GE(shared, 8);
}

}  // namespace
}  // namespace orv
