// The review window, made offscreen from hand-made rows, saved as PNG and
// checked for what a person reads in it.
#include <gtest/gtest.h>

#include <QQmlProperty>

#include "review_sample_rows.h"
#include "review_window_fixture.h"
#include "views/review_list_model.h"

namespace orv::test {
namespace {

TEST(ReviewWindowTest, EveryKindOfRow) {
  ReviewWindow window(everyKindOfRow(), 1280, 900);
  window.model.setScanStatus("Looking up 3 of 15: Northern Lights");
  window.model.setProgress(0.4);
  window.shot("every_kind_of_row");
}

}  // namespace
}  // namespace orv::test
