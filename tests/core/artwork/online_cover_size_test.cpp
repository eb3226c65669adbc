// Shrinking of large covers, on real pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artwork/cover_look.h"
#include "artwork/online_cover_size.h"
#include "cover_pictures.h"
#include "imaging/image_properties.h"
#include "model/artwork.h"

namespace orv {
namespace {

namespace Pictures = test::CoverPictures;

// The picture's bytes followed by zeros up to `size` bytes (readers ignore
// what follows the end of a JPEG).
Bytes paddedTo(const Bytes& data, std::size_t size) {
  std::vector<std::uint8_t> bytes = data.toVector();
  bytes.resize(size, 0);
  return Bytes(std::move(bytes));
}

class OnlineCoverSizeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Pictures::ready()) << "ImageMagick failed"; }
};

TEST_F(OnlineCoverSizeTest, LargePicturesBecomeJpegsOfAtMost1500Pixels) {
  struct Case {
    std::string name;
    std::int64_t width, height;
  };
  for (const Case& c : std::vector<Case>{{"big-3000.jpg", 1500, 1500},
                                         {"wide-3000x2000.jpg", 1500, 1000},
                                         {"tall-1000x4000.jpg", 375, 1500},
                                         // Stored 2000 x 1000, shown turned.
                                         {"turned-2000x1000.jpg", 750, 1500}}) {
    SCOPED_TRACE(c.name);
    const Bytes input = Pictures::bytes(c.name);
    const auto shrunk = OnlineCoverSize::shrunk(input);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->width, c.width);
    EXPECT_EQ(shrunk->height, c.height);
    EXPECT_LT(shrunk->data.size(), input.size());
    const auto properties = Imaging::properties(shrunk->data);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->format, "jpeg");
    EXPECT_EQ(properties->pixelWidth, c.width);
    EXPECT_EQ(properties->pixelHeight, c.height);
    EXPECT_TRUE(properties->isUpright());
  }
}

TEST_F(OnlineCoverSizeTest, TheByteLimitAloneReencodesAtTheSameSize) {
  const Bytes small = Pictures::bytes("a.jpg");
  EXPECT_FALSE(OnlineCoverSize::shrunk(small));
  EXPECT_FALSE(OnlineCoverSize::shrunk(paddedTo(small, 2000000)));
  const auto shrunk = OnlineCoverSize::shrunk(paddedTo(small, 2000001));
  ASSERT_TRUE(shrunk);
  EXPECT_EQ(shrunk->width, 600);
  EXPECT_EQ(shrunk->height, 600);
  // A noisy PNG over 2 MB is re-encoded as a (smaller) JPEG of its own size.
  const auto noise = OnlineCoverSize::shrunk(Pictures::bytes("noise-1400.png"));
  ASSERT_TRUE(noise);
  EXPECT_EQ(noise->width, 1400);
  EXPECT_EQ(Artwork::sniffMIME(noise->data), Artwork::MIME::jpeg);
}

TEST_F(OnlineCoverSizeTest, PicturesWithinBothLimitsAreKept) {
  const Bytes plain = Pictures::bytes("plain-1500x1000.jpg");
  ASSERT_LE(plain.size(), OnlineCoverSize::maximumBytes);
  EXPECT_FALSE(OnlineCoverSize::shrunk(plain));
}

TEST_F(OnlineCoverSizeTest, TransparentAreasTurnWhite) {
  const auto shrunk = OnlineCoverSize::shrunk(Pictures::bytes("alpha-2000.png"));
  ASSERT_TRUE(shrunk);
  const auto look = CoverLook::look(shrunk->data);
  ASSERT_TRUE(look);
  // The corners were transparent; the middle is noise, grey on average.
  EXPECT_GT(look->colour[0], 240);
  EXPECT_GT(look->colour[1], 240);
  EXPECT_GT(look->colour[2], 240);
  const std::size_t middle = (4 * 8 + 4) * 3;
  EXPECT_LT(look->colour[middle], 200);
}

TEST_F(OnlineCoverSizeTest, NoPictureGivesNothing) {
  EXPECT_FALSE(OnlineCoverSize::shrunk(Bytes()));
  EXPECT_FALSE(OnlineCoverSize::shrunk(Bytes::fromString("not a picture")));
  // A picture that claims more pixels than any decode may take.
  EXPECT_FALSE(OnlineCoverSize::shrunk(Pictures::hugeClaimPNG(60000, 60000)));
}

}  // namespace
}  // namespace orv
