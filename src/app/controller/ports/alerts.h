#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// An alert shown as a sheet on the review window.
struct AlertRequest {
  enum class Style { informational, warning };
  Style style = Style::warning;
  std::string title;  // the message text
  std::string informative;
  // Button titles, the first being the default; empty: one "OK".
  std::vector<std::string> buttons;
  // The button that Escape and the window's close button choose: the one
  // that changes nothing ("OK" of an error, "Cancel" of a question).
  std::size_t escapeButton = 0;
};

// Sheets on the review window. A command that opens a sheet does nothing
// while one is shown.
class Alerts {
 public:
  virtual ~Alerts() = default;
  // The window shows a sheet (an alert, a panel or any other window-modal dialog).
  virtual bool sheetShown() const = 0;
  // Shows the alert; `done` gets the index of the chosen button later, on the
  // interface thread (it may be null). An alert ended other than by a button
  // answers its escape button.
  virtual void present(const AlertRequest& request, std::function<void(int button)> done) = 0;
};

}  // namespace orv
