// The look-alike test on real picture pairs made with ImageMagick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artwork/cover_look.h"
#include "cover_pictures.h"

namespace orv {
namespace {

namespace Pictures = test::CoverPictures;
using Type = Artwork::PictureType;

class CoverLookTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Pictures::ready()) << "ImageMagick failed"; }
};

TEST_F(CoverLookTest, DecisionsOnRealPicturePairs) {
  struct Case {
    std::string first, second;
    bool different;
  };
  for (const Case& c : std::vector<Case>{
           // Another size and compression of the same cover.
           {"a.png", "a-300-q40.jpg", false},
           {"a.png", "a-1200.jpg", false},
           // A thin frame and a sticker change little of the colours.
           {"a.png", "a-framed.jpg", false},
           {"a.png", "a-sticker.jpg", false},
           // Grey: the colours are far apart but the shapes are the same.
           {"a.png", "a-grey.jpg", false},
           // Unrelated covers.
           {"a.png", "b.png", true},
           {"a.png", "c.jpg", true},
           {"b.jpg", "c.png", true},
           // Transparent areas count as black.
           {"t.png", "t-black.jpg", false},
           {"t.png", "t-white.jpg", true},
       }) {
    SCOPED_TRACE(c.first + " / " + c.second);
    const Artwork a = Pictures::artwork(c.first);
    const Artwork b = Pictures::artwork(c.second);
    EXPECT_EQ(CoverLook::looksDifferent(a, b), c.different);
    EXPECT_EQ(CoverLook::looksDifferent(b, a), c.different);
    EXPECT_EQ(CoverLook::alike(a, b), !c.different);
  }
}

TEST_F(CoverLookTest, LooksHoldTheThumbnailsTheRulesCompare) {
  const auto look = CoverLook::look(Pictures::bytes("a.png"));
  ASSERT_TRUE(look);
  EXPECT_EQ(look->colour.size(), 192u);
  EXPECT_EQ(look->grey.size(), 1024u);
  // The top-left pixel of A is red and its bottom row navy (the gradient runs
  // from top to bottom).
  EXPECT_GT(look->colour[0], 120);
  EXPECT_LT(look->colour[2], 80);
  EXPECT_GT(look->colour[189 + 2], look->colour[189]);

  const auto grey = CoverLook::look(Pictures::bytes("a-grey.jpg"));
  ASSERT_TRUE(grey);
  EXPECT_GE(CoverLook::colourGap(*look, *grey), 20.0);
  EXPECT_GE(CoverLook::shapeMatch(*look, *grey), 0.5);
  EXPECT_NEAR(CoverLook::shapeMatch(*look, *look), 1.0, 1e-9);
  EXPECT_EQ(CoverLook::colourGap(*look, *look), 0.0);
}

TEST_F(CoverLookTest, FlatPicturesMatchNoShape) {
  CoverLook::Look red{std::vector<std::uint8_t>(192, 0), std::vector<std::uint8_t>(1024, 70)};
  CoverLook::Look blue{std::vector<std::uint8_t>(192, 200), std::vector<std::uint8_t>(1024, 30)};
  EXPECT_EQ(CoverLook::shapeMatch(red, blue), 0.0);
  EXPECT_EQ(CoverLook::colourGap(red, blue), 200.0);
}

TEST_F(CoverLookTest, PicturesWithoutALookNeverLookDifferent) {
  const Artwork cover = Pictures::artwork("a.png");
  const Artwork other = Pictures::artwork("b.png");
  const Artwork notAnImage(Bytes::fromString("<html>not a picture</html>"), Type::frontCover);
  const Artwork empty;
  // Looks are kept by identity: these bytes serve as icons only.
  const Artwork icon = Pictures::artwork("icon.png", Type::fileIcon);
  const Artwork otherIcon = Pictures::artwork("icon-2.png", Type::otherFileIcon);
  for (const Artwork* lookless : {&notAnImage, &empty, &icon, &otherIcon}) {
    EXPECT_FALSE(CoverLook::look(*lookless));
    EXPECT_FALSE(CoverLook::looksDifferent(cover, *lookless));
    EXPECT_FALSE(CoverLook::looksDifferent(*lookless, cover));
  }
  // The same bytes are the same picture, readable or not.
  EXPECT_FALSE(CoverLook::looksDifferent(notAnImage, Artwork(notAnImage.data, Type::backCover)));
  EXPECT_TRUE(CoverLook::looksDifferent(cover, other));
}

TEST_F(CoverLookTest, APortraitAndItsSquareCropLookDifferent) {
  // Both are stretched to the square, so cropping moves every shape.
  const auto portrait = CoverLook::look(Pictures::bytes("a-portrait.jpg"));
  const auto top = CoverLook::look(Pictures::bytes("a-portrait-top.jpg"));
  ASSERT_TRUE(portrait && top);
  EXPECT_LT(CoverLook::shapeMatch(*portrait, *top), CoverLook::shapeMatchLimit);
  EXPECT_GE(CoverLook::colourGap(*portrait, *top), CoverLook::colourGapLimit);
  EXPECT_TRUE(CoverLook::looksDifferent(Pictures::artwork("a-portrait.jpg"),
                                        Pictures::artwork("a-portrait-top.jpg")));
}

TEST_F(CoverLookTest, TheTableIsEmptiedWhenFull) {
  // Pictures without an image are kept too, so the table fills cheaply.
  for (int i = 0; CoverLook::tableCount() <= CoverLook::tableLimit; ++i) {
    CoverLook::warm({Artwork(Bytes::fromString("filler " + std::to_string(i)), Type::other)});
  }
  EXPECT_EQ(CoverLook::tableCount(), CoverLook::tableLimit + 1);
  CoverLook::look(Artwork(Bytes::fromString("one more"), Type::other));
  EXPECT_EQ(CoverLook::tableCount(), 1u);
  // A picture already in the table is not stored again.
  CoverLook::warm({Artwork(Bytes::fromString("one more"), Type::frontCover)});
  EXPECT_EQ(CoverLook::tableCount(), 1u);
}

}  // namespace
}  // namespace orv
