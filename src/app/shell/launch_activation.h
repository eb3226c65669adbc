#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "shell/startup_notice.h"

class QWidget;

namespace orv {

// A window shown or brought forward for a start, with the start's notice (see
// `LaunchNotice`). Made before the window is shown, raised and activated; its
// end is the end of the start:
// - on X11 the window's activation carries the time at which the launcher
//   started the start (from its id), so that a window manager that keeps
//   windows from taking the focus out of turn lets this one take it. A window
//   not shown yet takes the id along (Qt names the start on it, so that the
//   window manager knows whose window it is, and ends the start when the
//   window maps); a window shown already ends the start when the activation
//   ends;
// - on Wayland the activation token is in the environment while the
//   activation lasts: Qt's Wayland plugin activates the window with it
//   (xdg-activation, where the compositor offers it) and takes it out; what Qt
//   did not use is taken out at the end, so that no program started later
//   takes it for its own.
// Elsewhere (offscreen) it does nothing.
class LaunchActivation {
 public:
  LaunchActivation(QWidget& window, const LaunchNotice& notice);
  ~LaunchActivation();
  LaunchActivation(const LaunchActivation&) = delete;
  LaunchActivation& operator=(const LaunchActivation&) = delete;

 private:
  // The start this activation ends, on the screen whose root window is
  // `root_`.
  QByteArray ending_;
  quint32 root_ = 0;
  bool tokenSet_ = false;
};

}  // namespace orv
