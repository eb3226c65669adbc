// The imaging module: properties read from headers, EXIF orientation in JPEG
// and PNG, upright rendering, re-encoding, HEIF through libheif, bitmaps for
// comparison and the allocation limit on every decode.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <map>
#include <string>

#include "imaging/image_bitmap.h"
#include "imaging/image_probe.h"
#include "imaging/image_properties.h"
#include "imaging/image_render.h"
#include "model/artwork.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using Imaging::Bitmap;

// Pictures of 64 by 32 pixels whose four quarters are red (top left), green
// (top right), blue (bottom left) and white (bottom right), stored with each
// EXIF orientation; plus a few other formats.
const char* kPictures = R"PY(
import sys
from PIL import Image
out = sys.argv[1]
im = Image.new("RGB", (64, 32))
for x in range(64):
    for y in range(32):
        im.putpixel((x, y), [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)][(y >= 16) * 2 + (x >= 32)])
for o in range(1, 9):
    ex = Image.Exif(); ex[0x0112] = o
    im.save("%s/o%d.jpg" % (out, o), quality=95, exif=ex.tobytes())
ex = Image.Exif(); ex[0x0112] = 6
im.save(out + "/o6.png", exif=ex.tobytes())
im.save(out + "/plain.png")
im.convert("RGBA").save(out + "/alpha.png")
im.save(out + "/plain.gif")
im.save(out + "/plain.bmp")
im.save(out + "/plain.tiff")
im.save(out + "/plain.webp", quality=95)
)PY";

// The pictures are made once by outside programs and shared by the tests of this fixture, which
// only read them.
class ImagingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempDir();
    // The order matters: the script writes plain.png, which convert then turns into the HEIC
    // picture. The && keeps convert from running when the script has failed.
    ok_ = test::runProgram({"/usr/bin/python3", "-c", kPictures, folder_->path()}) == 0 &&
          test::runProgram(
              {"/usr/bin/convert", folder_->file("plain.png"), folder_->file("plain.heic")}) == 0;
  }
  static void TearDownTestSuite() { delete folder_; }
  // The outcome of the shared set-up is checked before each test, so a missing tool fails with
  // this message and not with a puzzling decode error later.
  void SetUp() override { ASSERT_TRUE(ok_) << "python3-pil or ImageMagick failed"; }

  static Bytes picture(const std::string& name) {
    return Bytes(test::readFile(folder_->file(name)));
  }

  // Static because googletest builds a new fixture object for each test, while the folder has to
  // last from the first test to the last.
  static test::TempDir* folder_;
  static bool ok_;
};

test::TempDir* ImagingTest::folder_ = nullptr;
bool ImagingTest::ok_ = false;

struct Colour {
  int r, g, b;
};

// Reads four bytes a pixel with no padding between rows, so it suits rgba bitmaps only, and it
// does not check the bounds. In a picture 64 wide, the pixel (2, 2) starts at (2 * 64 + 2) * 4 =
// 520.
Colour at(const Bitmap& b, std::int64_t x, std::int64_t y) {
  const std::size_t i = static_cast<std::size_t>((y * b.width + x) * 4);
  return {b.pixels[i], b.pixels[i + 1], b.pixels[i + 2]};
}

// The limits leave room for the colour shifts of lossy formats. A channel from 90 to 160 is
// neither high nor low, so a blend of two quarters gives "?" instead of passing for one of them.
std::string name(const Colour& c) {
  auto high = [](int v) { return v > 160; };
  auto low = [](int v) { return v < 90; };
  if (high(c.r) && low(c.g) && low(c.b)) return "red";
  if (low(c.r) && high(c.g) && low(c.b)) return "green";
  if (low(c.r) && low(c.g) && high(c.b)) return "blue";
  if (high(c.r) && high(c.g) && high(c.b)) return "white";
  return "?";
}

// The same 64 by 32 picture is read from each format. Only alpha.png was saved with an alpha
// channel, and none of these files asks to be turned, so each must count as upright.
TEST_F(ImagingTest, PropertiesOfEveryFormat) {
  struct Case {
    std::string file, format;
    bool alpha;
  };
  for (const Case& c : std::vector<Case>{{"o1.jpg", "jpeg", false},
                                         {"plain.png", "png", false},
                                         {"alpha.png", "png", true},
                                         {"plain.gif", "gif", false},
                                         {"plain.bmp", "bmp", false},
                                         {"plain.tiff", "tiff", false},
                                         {"plain.webp", "webp", false},
                                         {"plain.heic", "heif", false}}) {
    SCOPED_TRACE(c.file);
    const auto p = Imaging::properties(picture(c.file));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->format, c.format);
    EXPECT_EQ(p->pixelWidth, 64);
    EXPECT_EQ(p->pixelHeight, 32);
    EXPECT_EQ(p->hasAlpha, c.alpha);
    EXPECT_GE(p->imageCount, 1);
    EXPECT_TRUE(p->isUpright());
  }
  // A HEIC picture holds an image, also for the picture records.
  EXPECT_TRUE(Imaging::isReadableImage(picture("plain.heic")));
  EXPECT_TRUE(Artwork(picture("plain.heic"), Artwork::PictureType::frontCover).hasImage);
  // Data that is no picture, and no data at all, give an empty result and not an exception.
  EXPECT_FALSE(Imaging::properties(Bytes::fromString("not a picture at all")));
  EXPECT_FALSE(Imaging::properties(Bytes()));
}

// Orientation 6 means that the picture is shown after a quarter turn clockwise. The stored bottom
// left, blue, then appears at the top left, and the stored top left, red, at the top right.
TEST_F(ImagingTest, OrientationIsReadAndRenderedUpright) {
  // Which stored quarter shows in the displayed top-left and top-right corners.
  const std::map<int, std::pair<std::string, std::string>> corners{
      {1, {"red", "green"}},   {2, {"green", "red"}},  {3, {"white", "blue"}},
      {4, {"blue", "white"}},  {5, {"red", "blue"}},   {6, {"blue", "red"}},
      {7, {"white", "green"}}, {8, {"green", "white"}}};
  for (const auto& [orientation, expected] : corners) {
    SCOPED_TRACE(orientation);
    const Bytes data = picture("o" + std::to_string(orientation) + ".jpg");
    const auto p = Imaging::properties(data);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->orientation, orientation);
    EXPECT_EQ(p->pixelWidth, 64) << "the stored size, before turning";
    // The limit of 1000 is far above both sides, so the picture is turned but not scaled.
    const auto b = Imaging::uprightBitmap(data, 1000);
    ASSERT_TRUE(b);
    // Orientations 5 to 8 exchange width and height, which makes the 64 by 32 picture 32 by 64.
    const bool turned = orientation >= 5;
    EXPECT_EQ(b->width, turned ? 32 : 64);
    EXPECT_EQ(b->height, turned ? 64 : 32);
    EXPECT_EQ(name(at(*b, 2, 2)), expected.first);
    // width - 3 lies two pixels in from the right edge, as x = 2 does from the left. Both samples
    // are well away from the borders between quarters, where JPEG mixes the colours.
    EXPECT_EQ(name(at(*b, b->width - 3, 2)), expected.second);
  }
  // Qt does not read the eXIf chunk of a PNG; we do.
  const auto png = Imaging::properties(picture("o6.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->orientation, 6);
  const auto b = Imaging::uprightBitmap(picture("o6.png"), 1000);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->width, 32);
  EXPECT_EQ(name(at(*b, 2, 2)), "blue");
}

TEST_F(ImagingTest, RenderingScalesEncodesAndFlattens) {
  Imaging::EncodeOptions jpeg;
  // Stored as 64 by 32, this picture is shown as 32 by 64. The limit of 16 applies to the longer
  // side after turning, so both sides are divided by 4, giving 8 by 16.
  const auto small = Imaging::renderUpright(picture("o6.jpg"), 16, jpeg);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 8);
  EXPECT_EQ(small->height, 16);
  EXPECT_EQ(Artwork::sniffMIME(small->data), Artwork::MIME::jpeg);
  const auto p = Imaging::properties(small->data);
  ASSERT_TRUE(p);
  // The turn is now in the pixels, so the result must not carry the old orientation as well, or a
  // viewer would turn it a second time.
  EXPECT_TRUE(p->isUpright());
  EXPECT_EQ(p->pixelWidth, 8);

  // Never enlarged.
  const auto same = Imaging::renderUpright(picture("plain.png"), 1000, jpeg);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->width, 64);

  // Re-encoding HEIF, at its own size.
  Imaging::EncodeOptions png;
  // Has to be set, because the options give JPEG by default, as the first rendering above shows.
  png.format = Imaging::ImageFormat::png;
  const auto heif = Imaging::reencode(picture("plain.heic"), png);
  ASSERT_TRUE(heif);
  EXPECT_EQ(Artwork::sniffMIME(heif->data), Artwork::MIME::png);
  EXPECT_EQ(heif->width, 64);
  EXPECT_EQ(heif->height, 32);

  // Transparent areas laid over the background colour.
  Imaging::EncodeOptions white;
  white.background = 0xFFFFFF;
  const auto flat = Imaging::renderUpright(picture("alpha.png"), std::nullopt, white);
  ASSERT_TRUE(flat);
  // The source has an alpha channel; the flattened result must no longer report one.
  EXPECT_FALSE(Imaging::properties(flat->data)->hasAlpha);

  // Lower quality, fewer bytes.
  Imaging::EncodeOptions low;
  low.quality = 0.3;
  Imaging::EncodeOptions high;
  high.quality = 1.0;
  // The two sizes are compared with each other and not with fixed numbers, which would depend on
  // the encoder installed.
  EXPECT_LT(Imaging::reencode(picture("plain.webp"), low)->data.size(),
            Imaging::reencode(picture("plain.webp"), high)->data.size());

  EXPECT_FALSE(Imaging::renderUpright(Bytes::fromString("nothing"), 10, jpeg));
}

// The scale from 0 to 1 becomes 0 to 100, and values outside it are held at the ends: 1.7 gives
// 100 and -1 gives 0.
TEST(ImagingQuality, ScaleOfTheEncoder) {
  EXPECT_EQ(Imaging::encoderQuality(0.9), 90);
  EXPECT_EQ(Imaging::encoderQuality(0.92), 92);
  EXPECT_EQ(Imaging::encoderQuality(1.7), 100);
  EXPECT_EQ(Imaging::encoderQuality(-1), 0);
}

TEST(ImagingBitmap, StretchedIntoLayouts) {
  // Red, blue / transparent, white.
  const Bitmap source{2,
                      2,
                      Bitmap::Layout::rgba,
                      {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 0, 255, 255, 255, 255}};
  const Bitmap rgb = Imaging::stretched(source, 4, 4, Bitmap::Layout::rgb);
  // 4 by 4 pixels of three bytes each make 48.
  ASSERT_EQ(rgb.pixels.size(), 48u);
  EXPECT_EQ((std::vector<int>{rgb.pixels[0], rgb.pixels[1], rgb.pixels[2]}),
            (std::vector<int>{255, 0, 0}));
  // Pixel 3 is the last of the top row, and + 2 selects its blue channel.
  EXPECT_EQ(rgb.pixels[3 * 3 + 2], 255) << "top right is blue";
  // Three full rows of 4 pixels with 3 bytes each come before the bottom row, so it starts at byte
  // 36.
  const std::size_t bottomLeft = 3 * 4 * 3;
  EXPECT_EQ((std::vector<int>{rgb.pixels[bottomLeft], rgb.pixels[bottomLeft + 1],
                              rgb.pixels[bottomLeft + 2]}),
            (std::vector<int>{0, 0, 0}))
      << "a transparent pixel lies over black";
  // Grey takes one byte a pixel: index 3 is the white pixel and index 2 the transparent one, which
  // is black here too.
  const Bitmap grey = Imaging::stretched(source, 2, 2, Bitmap::Layout::grey);
  ASSERT_EQ(grey.pixels.size(), 4u);
  EXPECT_EQ(grey.pixels[3], 255);
  EXPECT_EQ(grey.pixels[2], 0);
  // An empty source or a side of 0 gives a bitmap without pixels, so a caller can test for that
  // instead of catching an error.
  EXPECT_TRUE(Imaging::stretched(Bitmap{}, 8, 8, Bitmap::Layout::rgb).pixels.empty());
  EXPECT_TRUE(Imaging::stretched(source, 0, 8, Bitmap::Layout::rgb).pixels.empty());
}

// Palette pictures of one and two bits a pixel, as scanners and old tools
// save flat covers: left half blue, right half yellow (the two-bit one has a
// red band along its top). Scaling such a picture must keep its colours.
const char* kPalettePictures = R"PY(
import sys
from PIL import Image
out = sys.argv[1]
for name, bits, colours in (("mono", 1, [(0, 0, 255), (255, 255, 0)]),
                            ("two", 2, [(0, 0, 255), (255, 255, 0), (255, 0, 0), (0, 255, 0)])):
    im = Image.new("P", (2000, 2000))
    im.putpalette([c for rgb in colours for c in rgb])
    im.paste(0, (0, 0, 1000, 2000))
    im.paste(1, (1000, 0, 2000, 2000))
    if bits == 2:
        im.paste(2, (0, 0, 2000, 200))
    im.save("%s/%s.png" % (out, name), bits=bits, optimize=False)
)PY";

// Scaling has to blend colours and not palette numbers. In the two-bit picture, halfway between
// blue (0) and red (2) lies number 1, which is yellow, a colour that belongs to neither neighbour.
TEST(ImagingPalette, ScaledOneAndTwoBitPicturesKeepTheirColours) {
  test::TempDir folder;
  ASSERT_EQ(test::runProgram({"/usr/bin/python3", "-c", kPalettePictures, folder.path()}), 0);
  // name() has no yellow and would answer "?" for it, so that colour is tested here before the
  // rest is passed on.
  auto named = [](const Colour& c) {
    if (c.r < 90 && c.g < 90 && c.b > 160) return std::string("blue");
    if (c.r > 160 && c.g > 160 && c.b < 90) return std::string("yellow");
    return name(c);
  };
  Imaging::EncodeOptions jpeg;
  for (const std::string file : {"mono.png", "two.png"}) {
    SCOPED_TRACE(file);
    const Bytes data(test::readFile(folder.file(file)));
    const auto p = Imaging::properties(data);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pixelWidth, 2000);
    // The bitmap a cover's look is taken from, and a rendered thumbnail.
    const auto bitmap = Imaging::uprightBitmap(data, 300);
    ASSERT_TRUE(bitmap);
    const auto rendered = Imaging::renderUpright(data, 300, jpeg);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->width, 300);
    // The JPEG is decoded again so that the thumbnail can be checked with the same samples as the
    // direct bitmap.
    const auto shown = Imaging::uprightBitmap(rendered->data, 300);
    ASSERT_TRUE(shown);
    for (const Bitmap* b : {&*bitmap, &*shown}) {
      ASSERT_EQ(b->width, 300);
      EXPECT_EQ(named(at(*b, 10, 150)), "blue");
      EXPECT_EQ(named(at(*b, 290, 150)), "yellow");
      if (file == "two.png") {
        // Scaled from 2000 to 300, the red band of 200 rows is 30 rows high, so y = 10 lies inside
        // it. The samples at y = 150 lie well below.
        EXPECT_EQ(named(at(*b, 150, 10)), "red");
      }
    }
    // Stretched into the 8 by 8 colours of a look.
    const Bitmap look = Imaging::stretched(*bitmap, 8, 8, Bitmap::Layout::rgb);
    ASSERT_EQ(look.pixels.size(), 8u * 8u * 3u);
    // Takes the first and the last pixel of row 4, at bytes 96 and 117. The red band covers less
    // than one of the 8 rows, so it can't colour row 4.
    const std::size_t left = (4 * 8 + 0) * 3, right = (4 * 8 + 7) * 3;
    EXPECT_EQ(named({look.pixels[left], look.pixels[left + 1], look.pixels[left + 2]}), "blue");
    EXPECT_EQ(named({look.pixels[right], look.pixels[right + 1], look.pixels[right + 2]}),
              "yellow");
  }
}

// A PNG whose header claims 30000 by 30000 pixels: its properties can be
// read, but no decode may try to allocate its pixels.
TEST(ImagingLimits, HugePicturesAreNotDecoded) {
  std::vector<std::uint8_t> png{
      0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0,    0,    13,
      'I',  'H', 'D', 'R', 0,    0,    0x75, 0x30, 0,    0,    0x75, 0x30,
      8,    6,   0,   0,   0,    0,    0,    0,    0,  // CRC, below
      0,    0,   0,   0,   'I',  'D',  'A',  'T',  0x35, 0xAF, 0x06, 0x1E,
      0,    0,   0,   0,   'I',  'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82};
  // In a PNG the checksum covers the chunk's type and data but not its length field. That is 4 +
  // 13 = 17 bytes, starting after the 8 bytes of signature and the 4 of length.
  const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
  // Stored with the highest byte first, right behind the header data: 12 + 17 = 29.
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  const auto p = Imaging::properties(Bytes(png));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixelWidth, 30000);
  const Bytes data(png);
  Imaging::EncodeOptions jpeg;
  // A small target doesn't help, since the limit concerns the source: 30000 * 30000 pixels at 4
  // bytes would need 3.6 GB.
  EXPECT_FALSE(Imaging::renderUpright(data, 100, jpeg));
  EXPECT_FALSE(Imaging::uprightBitmap(data, 100));
}

}  // namespace
}  // namespace orv
