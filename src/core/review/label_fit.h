#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orv {

// Fits a one-line label into a width by cutting it at a clean place and
// adding "…". The caller supplies the measurement: the width of a text in
// the label's font, in points (the Qt front end builds one on
// QFontMetricsF). Nothing is cached; a label is fitted again at every layout.
namespace LabelFit {

using Measure = std::function<double(std::string_view)>;

// The text unchanged when it fits `width`; else the longest clean prefix
// that fits with "…" after it, never dropping a fragment of three characters
// or fewer after a final "·" separator; "…" alone at worst. Measures the
// whole text once, then once per step of a binary search over the length.
std::string fitted(std::string_view text, const Measure& measure, double width);

}  // namespace LabelFit
}  // namespace orv
