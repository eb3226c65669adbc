#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The progress box of a bulk apply or bulk undo of many songs: a title, a
// short explanation, a bar and a count, and a Stop button. The controller
// sees it through this port; the window-modal Qt dialog lives in the adapters.
namespace orv {

class SongRunBox {
 public:
  // Told once when the box ends. `byRunner` is true when the runner closed
  // it (close()); false when the user ended it (Stop, Escape, closing it).
  using Ended = std::function<void(bool byRunner)>;

  virtual ~SongRunBox() = default;
  // Shows the box over the main window; `ended` is called when it ends.
  virtual void open(Ended ended) = 0;
  // The bar's value and the count label: `done` of the total.
  virtual void setDone(std::int64_t done) = 0;
  // Ends the box with the runner's own response.
  virtual void close() = 0;
};

// Makes a box for `total` songs; `undo` for a run that puts songs back.
using SongRunBoxFactory = std::function<std::unique_ptr<SongRunBox>(std::int64_t total, bool undo)>;

// The texts of the box.
namespace SongRunBoxTexts {
std::string title(bool undo, std::int64_t total);
std::string info(bool undo);
std::string stopTooltip(bool undo);
inline constexpr const char* stopButton = "Stop";
// "3 of 6 songs".
std::string count(std::int64_t done, std::int64_t total);
}  // namespace SongRunBoxTexts

}  // namespace orv
