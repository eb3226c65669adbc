#include "controller/time_left.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(TimeLeft, RoundsByTheSizeOfWhatIsLeft) {
  struct Case {
    double seconds;
    const char* expected;
  };
  const Case cases[] = {
      {0, "less than a minute left"},   {59, "less than a minute left"},
      {60, "about 1 min left"},         {90, "about 2 min left"},    // half away from zero
      {599, "about 10 min left"},       {700, "about 10 min left"},  // step 5
      {3540, "about 1 hr left"},                                     // 59 minutes round to 60
      {4000, "about 1 hr 10 min left"}, {35999, "about 10 hr left"},
      {36000, "about 10 hr left"},  // step 60
      {37800, "about 11 hr left"},  // 630 minutes: half an hour rounds up
  };
  for (const Case& c : cases) EXPECT_EQ(TimeLeft::phrase(c.seconds), c.expected) << c.seconds;
}

}  // namespace
}  // namespace orv
