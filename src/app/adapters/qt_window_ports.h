#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "controller/ports/alerts.h"
#include "controller/ports/clipboard.h"
#include "controller/ports/file_reveal.h"
#include "controller/ports/open_panel.h"
#include "controller/ports/screens.h"

namespace orv {

// Sheets on a window: window-modal message boxes opened with open().
class QtAlerts final : public Alerts {
 public:
  explicit QtAlerts(QWidget& window) : window_(&window) {}
  bool sheetShown() const override;
  void present(const AlertRequest& request, std::function<void(int button)> done) override;

 private:
  QPointer<QWidget> window_;
};

// Open panels: window-modal file dialogs. A panel that offers files and
// folders lets one choice hold both: its Open button takes the chosen
// folders as they are, beside the files, while a double click still opens a
// folder.
class QtOpenPanel final : public OpenPanel {
 public:
  explicit QtOpenPanel(QWidget& window) : window_(&window) {}
  void choose(const OpenPanelRequest& request,
              std::function<void(std::vector<std::string> paths)> done) override;

 private:
  QPointer<QWidget> window_;
};

class QtClipboard final : public Clipboard {
 public:
  void setText(const std::string& text) override;
  // text/plain of the path's bytes, and text/uri-list of its link.
  void setPath(const std::string& path) override;
};

// Shows a file through the file manager's D-Bus interface, or opens its
// folder when no file manager answers.
class QtFileReveal final : public FileReveal {
 public:
  bool reveal(const std::string& path) override;
};

// The window's screen. Its chrome is the window system's frame and the
// window's menu bar; it is measured again when the window is shown, whenever
// it moves to another screen and whenever the chrome changes (the window
// manager frames a window only once it is shown).
class QtScreens final : public QObject, public Screens {
 public:
  explicit QtScreens(QWidget& window);
  std::optional<double> availableContentHeight() const override;
  void watch(std::function<void()> changed) override;
  // A maximized, full-screen or minimized window is left to the window system.
  void fitWindowSoon() override;

  // The frame (window system's frame included) that brings `frame` inside
  // the available area vertically; absent when it lies inside already.
  static std::optional<QRect> fittedFrame(const QRect& frame, const QRect& available);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitWindow();
  // The frame's and the menu bar's height.
  int chromeHeight() const;

  QPointer<QWidget> window_;
  std::function<void()> changed_;
  int chrome_ = -1;
};

}  // namespace orv
