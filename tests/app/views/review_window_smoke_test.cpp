// The window renders offscreen.
#include <gtest/gtest.h>

#include "review_window_fixture.h"

namespace orv::test {
namespace {

TEST(ReviewWindowSmoke, RendersEmpty) {
  ReviewWindow window;
  ASSERT_NE(window.host.rootItem(), nullptr);
  const QImage image = window.shot("smoke_empty");
  EXPECT_FALSE(image.isNull());
}

}  // namespace
}  // namespace orv::test
