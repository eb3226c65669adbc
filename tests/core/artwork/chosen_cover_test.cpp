// Chosen covers: pictures and other songs' covers that the user drops or picks.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <variant>

#include "artwork/chosen_cover.h"
#include "imaging/image_properties.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using ChosenCover::Failure;

// Draws the sample pictures into the folder given as the first argument. They are 64 x 32 and not
// square, so that a quarter turn shows in the size. Exif tag 0x0112 is the orientation, and its
// value 6 asks the viewer to turn the picture by 90 degrees.
const char* kPictures = R"PY(
import sys
from PIL import Image
out = sys.argv[1]
rgb = Image.new("RGB", (64, 32), (200, 30, 30))
rgba = Image.new("RGBA", (64, 32), (200, 30, 30, 100))
ex = Image.Exif(); ex[0x0112] = 6
rgb.save(out + "/upright.jpg", quality=90)
rgb.save(out + "/turned.jpg", quality=90, exif=ex.tobytes())
rgb.save(out + "/turned.png", exif=ex.tobytes())
rgba.save(out + "/turned-alpha.png", exif=ex.tobytes())
rgba.save(out + "/alpha.png")
rgb.save(out + "/plain.gif")
rgba.save(out + "/clear.gif", transparency=0)
rgb.save(out + "/plain.bmp")
)PY";

class ChosenCoverTest : public ::testing::Test {
 protected:
  // Runs once for all tests of the suite, since it starts two outside programs. Their result goes
  // into ok_, which SetUp checks before each test; convert runs only if the Python script
  // succeeded.
  static void SetUpTestSuite() {
    folder_ = new test::TempDir();
    ok_ = test::runProgram({"/usr/bin/python3", "-c", kPictures, folder_->path()}) == 0 &&
          test::runProgram(
              {"/usr/bin/convert", "-size", "64x32", "xc:red", folder_->file("photo.heic")}) == 0;
  }
  // The folder is a pointer so that it can be made before the first test and destroyed after the
  // last one, instead of living as long as the program.
  static void TearDownTestSuite() { delete folder_; }
  void SetUp() override { ASSERT_TRUE(ok_) << "python3-pil or ImageMagick failed"; }

  static Bytes picture(const std::string& name) {
    return Bytes(test::readFile(folder_->file(name)));
  }

  static test::TempDir* folder_;
  static bool ok_;
};

test::TempDir* ChosenCoverTest::folder_ = nullptr;
bool ChosenCoverTest::ok_ = false;

// Unwraps the picture. gtest's fatal checks work only in functions that return void, so a failure
// is noted here and an empty picture returned, and the test goes on with its remaining checks.
Artwork cover(const ChosenCover::Outcome& o) {
  if (auto* a = std::get_if<Artwork>(&o)) return *a;
  ADD_FAILURE() << "failed with case " << static_cast<int>(std::get<Failure>(o));
  return Artwork();
}

// The counterpart for failures. No test here expects the value returned at the end, so the
// caller's comparison fails too.
Failure failureOf(const ChosenCover::Outcome& o) {
  if (auto* f = std::get_if<Failure>(&o)) return *f;
  ADD_FAILURE() << "no failure";
  return Failure::unreadable;
}

TEST_F(ChosenCoverTest, UprightJpegAndPngAreKeptByteForByte) {
  for (const char* name : {"upright.jpg", "alpha.png"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = picture(name);
    const Artwork a = cover(ChosenCover::artwork(bytes));
    // The bytes themselves are compared, because a re-encoded copy could have the same size and
    // type and still have lost quality.
    EXPECT_EQ(a.data, bytes);
    EXPECT_EQ(a.pictureType, Artwork::PictureType::frontCover);
  }
}

TEST_F(ChosenCoverTest, OtherPicturesAreRenderedUpright) {
  struct Case {
    std::string file;
    Artwork::MIME mime;
    std::int64_t width, height;
  };
  // The three turned files come out as 32 x 64 because their orientation swaps the sides; the
  // others keep 64 x 32. The type follows from transparency: PNG where there is some, JPEG
  // otherwise.
  const std::vector<Case> cases{
      {"turned.jpg", Artwork::MIME::jpeg, 32, 64},
      {"turned.png", Artwork::MIME::jpeg, 32, 64},       // no alpha: JPEG
      {"turned-alpha.png", Artwork::MIME::png, 32, 64},  // alpha: PNG
      {"plain.gif", Artwork::MIME::jpeg, 64, 32},        // never kept as GIF
      {"clear.gif", Artwork::MIME::png, 64, 32},
      {"plain.bmp", Artwork::MIME::jpeg, 64, 32},
      {"photo.heic", Artwork::MIME::jpeg, 64, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Artwork a = cover(ChosenCover::artwork(picture(c.file)));
    EXPECT_EQ(a.mime, c.mime);
    EXPECT_EQ(a.pictureType, Artwork::PictureType::frontCover);
    EXPECT_EQ(a.pixelWidth, c.width);
    EXPECT_EQ(a.pixelHeight, c.height);
    // Reads the new bytes again. If the orientation were still in them after the pixels had been
    // turned, a viewer would turn the picture a second time.
    const auto p = Imaging::properties(a.data);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isUpright());
  }
}

TEST_F(ChosenCoverTest, SizeLimitAndNonPictures) {
  // A JPEG padded after its end to exactly 25 MB is taken; one byte more is not.
  std::vector<std::uint8_t> padded = test::readFile(folder_->file("upright.jpg"));
  // The zeros come after the JPEG's end mark, where a decoder has already stopped, so the picture
  // stays readable at the largest size allowed.
  padded.resize(ChosenCover::maximumBytes, 0);
  EXPECT_EQ(cover(ChosenCover::artwork(Bytes(padded))).data.size(), ChosenCover::maximumBytes);
  padded.push_back(0);
  EXPECT_EQ(failureOf(ChosenCover::artwork(Bytes(padded))), Failure::tooLarge);

  EXPECT_EQ(failureOf(ChosenCover::artwork(Bytes::fromString("plain text, not a picture"))),
            Failure::notAPicture);
  EXPECT_EQ(failureOf(ChosenCover::artwork(Bytes())), Failure::notAPicture);
  std::vector<std::uint8_t> zeroWidth = test::readFile(folder_->file("alpha.png"));
  // Bytes 16 to 19 of a PNG are its width. The checksum at byte 29 covers the 17 bytes from 12 on,
  // the chunk's name and its 13 bytes of data, so it is computed again; otherwise the file could
  // be refused for a wrong checksum and not for its width.
  zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = 0;
  const auto crc = static_cast<std::uint32_t>(crc32(0, zeroWidth.data() + 12, 17));
  // PNG stores numbers with the highest byte first, hence the shifts by 24, 16, 8 and 0.
  for (int i = 0; i < 4; ++i) zeroWidth[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  EXPECT_EQ(failureOf(ChosenCover::artwork(Bytes(zeroWidth))), Failure::notAPicture);

  // A small PNG whose header claims 60,000 by 60,000 pixels: the header reads,
  // the pixels would take far more than the decoder may allocate.
  std::vector<std::uint8_t> huge = test::readFile(folder_->file("alpha.png"));
  // Width at 16 and height at 20 both become 00 00 EA 60, which is 60,000. That makes 3.6 billion
  // pixels, or 14.4 GB at four bytes each.
  for (int at : {16, 20}) {
    huge[at] = 0;
    huge[at + 1] = 0;
    huge[at + 2] = 0xEA;
    huge[at + 3] = 0x60;
  }
  const auto hugeCrc = static_cast<std::uint32_t>(crc32(0, huge.data() + 12, 17));
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<std::uint8_t>(hugeCrc >> (24 - 8 * i));
  // Shows that the header is accepted, so the refusal below must come from the pixels.
  ASSERT_TRUE(Imaging::properties(Bytes(huge)));
  EXPECT_EQ(Imaging::properties(Bytes(huge))->pixelWidth, 60000);
  EXPECT_EQ(failureOf(ChosenCover::artwork(Bytes(huge))), Failure::notAPicture);
}

TEST_F(ChosenCoverTest, AnotherSongsCover) {
  const Artwork front(picture("upright.jpg"), Artwork::PictureType::frontCover);
  const Artwork other(picture("alpha.png"), Artwork::PictureType::other);
  const Artwork back(picture("upright.jpg"), Artwork::PictureType::backCover);
  // Has bytes, but they do not begin like a picture, so the entry is passed over as if the song
  // had no cover.
  const Artwork imageless(Bytes::fromString("no image"), Artwork::PictureType::frontCover);
  // Looks like a JPEG by its first bytes, but cannot be read.
  const Artwork broken(Bytes(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0, 1, 2, 3}),
                       Artwork::PictureType::frontCover);

  // The first shown cover is taken in list order. A back cover is not one, and a picture of type
  // other is not put behind a real front cover.
  EXPECT_EQ(cover(ChosenCover::songCover({back, other, front})).data, other.data);
  // The chosen picture had the type other; it is handed out as the front cover it is going to be.
  EXPECT_EQ(cover(ChosenCover::songCover({back, other})).pictureType,
            Artwork::PictureType::frontCover);
  EXPECT_EQ(failureOf(ChosenCover::songCover({})), Failure::songHasNoCover);
  EXPECT_EQ(failureOf(ChosenCover::songCover({back})), Failure::songHasNoCover);
  EXPECT_EQ(failureOf(ChosenCover::songCover({imageless})), Failure::songHasNoCover);
  // Differs from the imageless case because these bytes start like a JPEG: the song does have a
  // cover, but one that cannot be used, and the good one after it is not tried.
  EXPECT_EQ(failureOf(ChosenCover::songCover({broken, front})), Failure::songCoverUnusable)
      << "only the first shown cover is tried";
}

TEST(ChosenCoverTexts, AlertsAndExtensions) {
  // The texts are compared in full, including the two blanks between the sentences.
  EXPECT_EQ(ChosenCover::alertText(Failure::tooLarge),
            "That picture is over 25 MB.  Choose a smaller copy of it.");
  EXPECT_EQ(ChosenCover::alertText(Failure::songCoverUnusable),
            "That song's cover can't be used.  Choose a picture, or another song.");
  EXPECT_EQ(ChosenCover::pictureExtensions().size(), 10u);
  // Extensions are listed in lower case and without a dot.
  EXPECT_EQ(ChosenCover::pictureExtensions().count("heic"), 1u);
  EXPECT_EQ(ChosenCover::pictureExtensions().count("mp3"), 0u);
}

}  // namespace
}  // namespace orv
