#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Which of Qt's window systems the application runs on. In a Wayland session
// that also offers an X server (XWayland) it runs on that X server, unless the
// person chose one (QT_QPA_PLATFORM, or Qt's own -platform option): bringing
// the window forward on a later start, files dropped as copies, the
// launcher's startup notice and the focus without a window manager are all
// the X server's. Without an X server, or when the X server cannot be
// reached, Qt's native Wayland platform takes over.
namespace orv::PlatformChoice {

// Answers an environment variable's value; absent when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The platform list to ask Qt for ("xcb;wayland": the X server, else
// Wayland), or absent to leave Qt's own choice. `arguments` are the
// program's, its name first.
std::optional<std::string> preferred(const Environment& environment,
                                     const std::vector<std::string>& arguments);

// The process's own environment.
std::optional<std::string> processVariable(const std::string& name);

// The program's arguments as QApplication takes them: those given, with
// "-platform" and the preferred list added when there is one (Qt takes both
// out again). Not copyable: QApplication keeps pointers into it.
class QtArguments {
 public:
  QtArguments(int argc, char** argv, const Environment& environment = processVariable);
  QtArguments(const QtArguments&) = delete;
  QtArguments& operator=(const QtArguments&) = delete;

  int& count() { return count_; }
  char** values() { return pointers_.data(); }

 private:
  std::vector<std::string> added_;
  std::vector<char*> pointers_;
  int count_ = 0;
};

}  // namespace orv::PlatformChoice
