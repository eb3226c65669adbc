// The review model's starting state and what each assignment announces.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "views/review_model.h"

namespace orv {
namespace {

TEST(ReviewModelTest, StartsEmptyAndAnnouncesEveryAssignment) {
  ReviewModel model;
  EXPECT_TRUE(model.displays().empty());
  EXPECT_EQ(model.minContentHeight(), 580);
  EXPECT_TRUE(model.journalAvailable());
  EXPECT_FALSE(model.journalProblem());
  EXPECT_FALSE(model.canUndo());
  EXPECT_EQ(model.undoHelp(), "");
  EXPECT_FALSE(model.scanStatus());
  EXPECT_FALSE(model.progress());
  EXPECT_FALSE(model.isIndeterminate());

  QSignalSpy changed(&model, &ReviewModel::changed);
  QSignalSpy rows(&model, &ReviewModel::displaysChanged);
  model.setCanUndo(false);  // the same value still announces
  model.setDisplays({ReviewDisplay{.id = 7, .title = "Song"}});
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(rows.count(), 1);
  ASSERT_EQ(model.displays().size(), 1u);
  EXPECT_EQ(model.displays()[0].id, 7);
  model.setScanStatus(std::nullopt);
  EXPECT_EQ(model.scanStatusText(), QString());
}

}  // namespace
}  // namespace orv
