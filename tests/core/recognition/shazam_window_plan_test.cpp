// Where the recogniser listens, and what makes a hint usable.
#include <gtest/gtest.h>

#include <cmath>

#include "recognition/shazam_hint.h"
#include "recognition/shazam_window_plan.h"

namespace orv {
namespace {

// Checks where windows start for a given length of sound, and which fields make a hint usable.
TEST(ShazamWindowPlanTest, Offsets) {
  // With several windows, the last starts 11 s before the end and the others are spread evenly
  // from 15: for 200 s that is 189, in steps of (189 - 15) / 3 = 58. A sound of 20 s has room only
  // for a start up to 20 - 11 = 9.
  const std::pair<double, std::vector<double>> cases[] = {
      {0, {}},
      {-3, {}},
      {NAN, {}},
      {8, {0}},
      {11, {0}},
      {20, {9}},
      {45, {15}},
      {60, {15, 49}},
      {150, {15, 77, 139}},
      {200, {15, 73, 131, 189}},
      {3600, {15, 1206.3333333333333, 2397.6666666666665, 3589}},
  };
  for (const auto& [total, expected] : cases) {
    const auto offsets = ShazamWindowPlan::offsets(total);
    ASSERT_EQ(offsets.size(), expected.size()) << total;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      EXPECT_NEAR(offsets[i], expected[i], 1e-9) << total << " #" << i;
    }
  }
}

TEST(ShazamHintTest, UsableFieldsAreTrimmedAndEmptyHintsHaveNone) {
  // An artist or a link does not save a hint whose title and ISRC are blank or absent.
  ShazamHint blank{" ", "Artist", " \t\n", "https://music.example/1"};
  EXPECT_EQ(blank.usableISRC(), std::nullopt);
  EXPECT_EQ(blank.usableTitle(), std::nullopt);
  EXPECT_TRUE(blank.isEmpty());
  EXPECT_TRUE((ShazamHint{std::nullopt, "Artist only", std::nullopt, std::nullopt}).isEmpty());

  const ShazamHint hint{" Song\n", std::nullopt, " USABC1234567 ", std::nullopt};
  EXPECT_EQ(hint.usableTitle(), "Song");
  EXPECT_EQ(hint.usableISRC(), "USABC1234567");
  EXPECT_FALSE(hint.isEmpty());

  const ShazamHint a{"T", "A", "I", "https://music.example/1"};
  ShazamHint b = a;
  EXPECT_EQ(a, b);
  b.appleMusicURL = "https://music.example/2";
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace orv
