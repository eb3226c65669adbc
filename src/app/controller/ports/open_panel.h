#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orv {

// What an open panel asks the user to choose.
struct OpenPanelRequest {
  std::string message;
  std::string prompt;  // the accept button's title; empty: the panel's own
  bool chooseFiles = true;
  bool chooseFolders = true;
  bool multiple = true;
  // Lower-case file extensions (no dot) the panel offers; empty: every file.
  std::vector<std::string> extensions;
  // What the offered files are called in the panel's filter ("Pictures and
  // songs"); empty: the panel's own name for them.
  std::string filterName;
  // The folder the panel opens in; empty: the panel's own choice.
  std::string startFolder;
};

// An open panel shown as a sheet on the review window. The answer comes later
// on the interface thread: the chosen paths in the panel's order, or an empty
// list when the user cancelled.
class OpenPanel {
 public:
  virtual ~OpenPanel() = default;
  virtual void choose(const OpenPanelRequest& request,
                      std::function<void(std::vector<std::string> paths)> done) = 0;
};

}  // namespace orv
