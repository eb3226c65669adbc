#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

// A private X server for tests that run a program as a person's desktop
// does: Xvfb on a display number it picks itself (so that tests and other
// servers on the machine never collide), with Mesa's OpenGL, reachable only
// through a cookie of its own; and the person at it, through xdotool's real
// pointer and key events and ImageMagick's grab of the screen.
namespace orv::test {

class XDisplay {
 public:
  // Starts the server with one screen of `width` × `height` × 24 bits and
  // waits until it accepts clients; `running()` tells whether it did.
  XDisplay(int width = 1920, int height = 1080);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool running() const { return pid_ > 0; }
  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }
  // The cookie file, for XAUTHORITY.
  const std::string& authority() const { return authority_; }
  // What went wrong when the server did not start.
  const std::string& problem() const { return problem_; }

  // Starts a window manager (Openbox) on the display, which frames every
  // window with a title bar as a person's desktop does, and waits until it
  // manages the screen; false (with `problem()`) when it did not start. It
  // ends with the display.
  bool startWindowManager();

  // Runs a program on this display (DISPLAY and XAUTHORITY set); its exit
  // status, and what it printed in `output`.
  int run(const std::vector<std::string>& argv, std::string* output = nullptr) const;

  // Moves the pointer to (x, y) of the screen and clicks there with the
  // left (1) or right (3) button.
  bool click(int x, int y, int button = 1) const;
  // Presses and releases keys named as xdotool names them ("ctrl+z",
  // "Escape", "shift+F10").
  bool key(const std::string& keys) const;
  // Saves the whole screen as a PNG.
  bool grab(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  pid_t managerPid_ = -1;
  std::string folder_;
  std::string name_;
  std::string authority_;
  std::string problem_;
};

}  // namespace orv::test
