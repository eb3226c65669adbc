#include "review/label_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/text.h"

namespace orv {
namespace {

// A deterministic font: one point per character, two for East Asian wide
// ones, and a count of the measurements taken.
struct CountingMeasure {
  int calls = 0;

  static double widthOf(std::string_view s) {
    double width = 0;
    for (const std::string& c : text::characters(s)) {
      const char32_t first = text::firstScalar(c);
      width += (first >= 0x3000 && first <= 0x9FFF) ? 2.0 : 1.0;
    }
    return width;
  }

  LabelFit::Measure measure() {
    return [this](std::string_view s) {
      ++calls;
      return widthOf(s);
    };
  }
};

std::string fit(std::string_view label, double width) {
  CountingMeasure m;
  return LabelFit::fitted(label, m.measure(), width);
}

TEST(LabelFit, FitsAtCleanPlaces) {
  struct Case {
    const char* label;
    double width;
    const char* fitted;
  };
  const Case cases[] = {
      {"Album Name · 2019", 17, "Album Name · 2019"},
      {"Album Name · 2019", 40, "Album Name · 2019"},
      // The best cut falls inside the year: the dangling fragment goes.
      {"Album Name · 2019", 16, "Album Name…"},
      {"Album Name · 2019", 14, "Album Name…"},
      {"Album Name · 2019 Remaster", 20, "Album Name · 2019 R…"},
      {"Album Name · 2019 Remaster", 16, "Album Name…"},
      {"Best Of · Vol. 12", 15, "Best Of…"},
      {"Best Of · Live at Home", 15, "Best Of · Live…"},
      // No junk before the ellipsis.
      {"Symphony No. 5, Op. 67", 16, "Symphony No. 5…"},
      {"Rock & Roll (Live)", 8, "Rock…"},
      {"Rock & Roll (Live)", 14, "Rock & Roll…"},
      // At worst the ellipsis alone, never an empty label.
      {"Symphony", 1, "…"},
      {"Symphony", 0, "…"},
      {"Symphony", -5, "…"},
      {"", 0, ""},
      // Wide characters and right-to-left text cut by user-perceived characters.
      {"東京事変 · 教育", 9, "東京事変…"},
      {"שיר השירים אשר לשלמה", 11, "שיר השירים…"},
      {"שיר השירים אשר לשלמה", 10, "שיר השירי…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit(c.label, c.width), c.fitted) << c.label << " at " << c.width;
  }
}

TEST(LabelFit, LongestPrefixForEveryWidthWithFewMeasurements) {
  // No junk characters: the fitted head is a plain prefix.
  const std::string label = "Schwanengesang東京事変ΩμέγαD957Zyklus";
  const std::vector<std::string> chars = text::characters(label);
  const double full = CountingMeasure::widthOf(label);
  const double ellipsis = CountingMeasure::widthOf("…");
  const int maxCalls = 1 + static_cast<int>(std::ceil(std::log2(chars.size() + 1.0)));

  for (double width = 0; width <= full + 1; width += 0.5) {
    CountingMeasure m;
    const std::string result = LabelFit::fitted(label, m.measure(), width);
    if (full <= width) {
      EXPECT_EQ(result, label);
      EXPECT_EQ(m.calls, 1);
      continue;
    }
    std::string expected;
    for (std::size_t k = chars.size(); k > 0; --k) {
      std::string prefix;
      for (std::size_t i = 0; i < k; ++i) prefix += chars[i];
      if (CountingMeasure::widthOf(prefix) + ellipsis <= width) {
        expected = prefix;
        break;
      }
    }
    EXPECT_EQ(result, expected + "…") << "width " << width;
    EXPECT_LE(m.calls, maxCalls) << "width " << width;
  }
}

}  // namespace
}  // namespace orv
