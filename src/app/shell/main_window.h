#pragma once

#include <QMainWindow>

class QApplication;

namespace orv {

class SettingsStore;

// The application's one window: 1100 × 660 at first, never smaller than
// 820 × 520 (less on a screen too small for that with the frame) nor than
// its content's minimum with the menu bar above it, titled "Orvellion". Maximized or full screen it
// takes the size the desktop gives it, however small: its minimum is dropped as soon as either is
// asked for (a Wayland desktop ends the program of a window that does not take the size it was
// given), and comes back once the window has its own size again. Its frame is kept in the settings
// under "OrvellionMainWindow": a saved frame is taken back when the window is made and the frame is
// saved again when it closes. When one of its sheets, alerts or panels closes while it has the
// keys, the window takes them back for its content: where no window manager hands them on, they
// would otherwise stay with no window until the window is clicked.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize firstSize{1100, 660};
  static constexpr QSize smallestSize{820, 520};

  explicit MainWindow(SettingsStore& settings, QWidget* parent = nullptr);

  // Writes the present frame to the settings.
  void saveFrame();
  // Whether a window-modal dialog (a sheet) is open on the window now.
  bool hasSheet() const;
  // Gives the keys to the dialog open over the window (one asked before the
  // window was shown), else to the window's content.
  void takeKeys();
  // Recomputes the minimum for the window's content and state; called when
  // the content's minimum changes, when a state is asked for and when the
  // window is resized.
  void fitMinimumSize();

 signals:
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Follows the states asked of the window system's window: a maximize asked
  // there (the title bar's button drawn by the window itself) bypasses the
  // widget until the desktop answers.
  void watchWindowStates();
  // Whether `widget` is a dialog shown over this window (its own or one of
  // another of its dialogs).
  bool ownsDialog(const QWidget& widget) const;
  // Whether the keys are with this window or one of its dialogs.
  bool hasKeys() const;
  // The window a pop-up opened over.
  static const QWidget* openedOver(const QWidget& popup);
  // Takes the keys once a dialog closed, while the window is shown.
  void takeKeysBack();

  SettingsStore& settings_;
  // Left maximized or full screen and not yet given a size that holds the
  // content's minimum: the minimum stays within the present size meanwhile,
  // which the desktop may still hold the window to.
  bool comingBack_ = false;
};

// Makes the application dark whatever the desktop's colour scheme: the
// Fusion style with a dark palette for every window, menu and dialog.
void applyDarkAppearance(QApplication& app);

}  // namespace orv
