#pragma once

#include <functional>
#include <optional>

namespace orv {

// The screen the review window is on.
class Screens {
 public:
  virtual ~Screens() = default;
  // The height (in points) the window's content may take on its screen: the
  // screen's available height less the window's frame and its menu bar; none
  // without a screen.
  virtual std::optional<double> availableContentHeight() const = 0;
  // Calls `changed` whenever the window is shown, moves to another screen or
  // gets another frame, when the answer above may change.
  virtual void watch(std::function<void()> changed) { (void)changed; }
  // On the next turn of the event loop, brings a window whose frame lies
  // partly above or below its screen's available area back inside it: the
  // same left edge and width, the height cut to the available height, its
  // bottom edge raised to the available bottom and its top edge lowered to
  // the available top where they lie outside.
  virtual void fitWindowSoon() {}
};

}  // namespace orv
