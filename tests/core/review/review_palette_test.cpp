/*
 * Fixes the palette's exact colours and the colour given to each match state's pill. Colours are
 * compared through their hex text, so a failure prints the two codes, and a few components are
 * checked as fractions.
 */
#include "review/review_palette.h"

#include <gtest/gtest.h>

#include "review/review_match_state.h"

namespace orv {
namespace {

TEST(ReviewPalette, SixteenOpaqueSrgbColours) {
  const std::pair<RgbColor, const char*> colours[] = {
      {ReviewPalette::page, "#0E0E12"},          {ReviewPalette::panel, "#16161B"},
      {ReviewPalette::control, "#1D1D23"},       {ReviewPalette::thumbTint, "#241820"},
      {ReviewPalette::hairline, "#2A2A32"},      {ReviewPalette::tabRule, "#232329"},
      {ReviewPalette::groupMark, "#4A4A54"},     {ReviewPalette::textPrimary, "#F3F3F5"},
      {ReviewPalette::textSecondary, "#A7A7B0"}, {ReviewPalette::textTertiary, "#6C6C75"},
      {ReviewPalette::accent, "#B80A45"},        {ReviewPalette::accentHi, "#E23A6E"},
      {ReviewPalette::green, "#37C26A"},         {ReviewPalette::amber, "#E0A43B"},
      {ReviewPalette::red, "#E5484D"},           {ReviewPalette::blue, "#0A84FF"},
  };
  for (const auto& [colour, hex] : colours) EXPECT_EQ(colour.hex(), hex);
  // Opacity belongs to the RgbColor type rather than to one colour, so this single check covers
  // the whole palette.
  EXPECT_EQ(RgbColor::opacity, 1.0);
  // Components are the bytes divided by 255, exactly.
  EXPECT_EQ(ReviewPalette::page.redComponent(), 14 / 255.0);
  EXPECT_EQ(ReviewPalette::page.blueComponent(), 18 / 255.0);
  // The last byte of #0A84FF is FF, or 255, and 255 / 255 is exactly 1.0.
  EXPECT_EQ(ReviewPalette::blue.blueComponent(), 1.0);
}

// Colour alone does not identify a state: pickMatch and checkFix share amber, and neutral and
// possiblyNonMusic share the secondary text colour.
TEST(ReviewPalette, PillColourOfEveryState) {
  using State = ReviewMatchState;
  const std::pair<State, RgbColor> expected[] = {
      {State::confident, ReviewPalette::green},
      {State::pickMatch, ReviewPalette::amber},
      {State::checkFix, ReviewPalette::amber},
      {State::yourPick, ReviewPalette::blue},
      {State::failed, ReviewPalette::red},
      {State::shazamHint, ReviewPalette::accentHi},
      {State::neutral, ReviewPalette::textSecondary},
      {State::possiblyNonMusic, ReviewPalette::textSecondary},
  };
  for (const auto& [state, colour] : expected) {
    EXPECT_EQ(state.pillColor(), colour) << state.rawValue();
  }
}

}  // namespace
}  // namespace orv
