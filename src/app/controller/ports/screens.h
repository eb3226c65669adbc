#pragma once

#include <optional>

namespace orv {

// The screen the review window is on.
class Screens {
 public:
  virtual ~Screens() = default;
  // The height (in points) the window's content may take on its screen: the
  // screen's available height less the window's frame; none without a screen.
  virtual std::optional<double> availableContentHeight() const = 0;
};

}  // namespace orv
