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

class QScreen;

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
//
// Its available area is the one the window system tells. Wayland tells none
// (the screen's whole size stands for it), nor do some compositors to their X
// server: there the area is the screen less `untoldPanelRoom`, room for the
// desktop's bars and docks and for a title bar it draws itself (a window as
// tall as the screen would reach under them, and be taller than what the
// desktop gives it maximized), and the window is left where the desktop
// places it.
class QtScreens final : public QObject, public Screens {
 public:
  static constexpr int untoldPanelRoom = 96;

  // `workAreaTold` stands for the window system's answer where given.
  explicit QtScreens(QWidget& window, std::optional<bool> workAreaTold = std::nullopt);
  // Whether the window system tells the work area of `screen` (the screen
  // less the desktop's panels).
  static bool tellsWorkArea(const QScreen& screen);
  // The part of `screen` a window may take.
  static QRect usableArea(const QScreen& screen);
  static QRect usableArea(const QScreen& screen, bool workAreaTold);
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
  // Whether the work area of `screen` is known.
  bool told(const QScreen& screen) const;

  QPointer<QWidget> window_;
  std::optional<bool> workAreaTold_;
  std::function<void()> changed_;
  int chrome_ = -1;
};

}  // namespace orv
