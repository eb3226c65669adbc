// The review-reason box is seen only by the task it is bound around.

#include "recognition/review_reason.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;

TEST(ReviewReason, BoundOnlyForItsTask) {
  EXPECT_EQ(R::boundReasonBox(), nullptr);
  auto box = std::make_shared<R::ReasonBox>();
  {
    TaskLocal<std::shared_ptr<R::ReasonBox>>::Binding binding(R::reviewReason(), box);
    ASSERT_EQ(R::boundReasonBox(), box);
    R::boundReasonBox()->reason = "no-pick";
    std::shared_ptr<R::ReasonBox> seenElsewhere = box;
    std::thread other([&] { seenElsewhere = R::boundReasonBox(); });
    other.join();
    EXPECT_EQ(seenElsewhere, nullptr);  // another task binds nothing
  }
  EXPECT_EQ(R::boundReasonBox(), nullptr);
  EXPECT_EQ(box->reason, "no-pick");
}

}  // namespace
}  // namespace orv
