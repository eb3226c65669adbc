#pragma once

#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/startup_notice.h"
#include "shell/support_contact.h"
#include "shell/support_mail_prompt.h"

namespace orv {

class AppMenus;
class MainWindow;
class PersonalKeyBox;
class SettingsStore;

// What the shell asks of the review controller.
class ShellReviewController {
 public:
  virtual ~ShellReviewController() = default;
  // Adds files and folders to the review list (absolute paths, in order),
  // and tells the links among them that name no file of this computer.
  virtual void enqueue(const std::vector<std::string>& paths) = 0;
  // Whether the undo history is open and holds an applied step.
  virtual bool canUndo() const = 0;
  // Undoes the newest applied step.
  virtual void undoLast() = 0;
  // The list's counts, whether the undo history is open, and the problem
  // lines of the session (the shell hides the home folder and fills in the
  // build and the system).
  virtual SupportContact::Diagnostics listDiagnostics() const = 0;
  // The user saved an AcoustID key: songs identified without hearing are
  // looked up again with it.
  virtual void hearingKeySaved() {}
  // Whether AcoustID refused the key as it is set now.
  virtual bool hearingKeyRefused() const { return false; }
  // The user saved (or removed) a fanart personal key.
  virtual void coverKeySaved() {}
  // Whether fanart refused the personal key as it is stored now.
  virtual bool coverKeyRefused() const { return false; }
};

// The application's start-up, its one window, the files it is asked to open
// and its end. Files asked for before the review controller exists wait and
// reach it, in order, once it does.
class AppShell : public QObject {
  Q_OBJECT

 public:
  // Makes the review controller on the main window; the controller puts its
  // view into the window.
  using ControllerFactory =
      std::function<std::unique_ptr<ShellReviewController>(MainWindow& window)>;

  AppShell(SettingsStore& settings, ControllerFactory factory, QObject* parent = nullptr);
  ~AppShell() override;

  // The start-up: stale spill folders swept, old settings removed, the
  // updater started, the window made and fitted to its screen, the controller
  // made, the update item added, waiting files handed over, the window shown
  // (without taking the focus when `quiet`) for the launch that waits.
  void start(bool quiet);
  // A launch's files and folders to open (absolute paths, as the bytes the
  // file system knows them by, and refused links as their text), perhaps
  // none; a shown window comes forward with the keys.
  void open(const QByteArrayList& paths) { openForLaunch(paths, {}); }
  // The same for a launch with a startup notice: the window comes forward for
  // that launch and ends its notice. Before the start-up, the notice waits
  // for the window's first showing (a notice that waited already is ended:
  // its launch's window is on its way).
  void openForLaunch(const QByteArrayList& paths, const LaunchNotice& notice);
  // Removes this process's spill folder; run when the application ends.
  static void terminate();

  MainWindow* window() const { return window_.get(); }
  AppMenus* menus() const { return menus_; }
  ShellReviewController* controller() const { return controller_.get(); }
  const QByteArrayList& waitingOpenedSongs() const { return waiting_; }
  PersonalKeyBox* fanartKeyBox() const { return fanartBox_; }
  PersonalKeyBox* acoustIDKeyBox() const { return acoustIDBox_; }

  // The support commands of the Help menu.
  void reportBug();
  void contactSupport();
  SupportContact::Diagnostics currentDiagnostics() const;
  std::string supportAddress() const;

  // How the support commands reach the desktop; tests put their own here.
  std::function<std::optional<std::string>()> findMailApp = defaultMailAppName;
  SupportMailPrompt::OpenLink openMailLink = SupportMailPrompt::openMailLink;
  SupportMailPrompt::CopyText copyText = SupportMailPrompt::copyToClipboard;
  std::function<bool(const std::string&)> openWebLink;
  // The user's home folder, hidden in the problem lines.
  std::optional<std::string> home;

 private:
  void presentMainInterface();
  void addWaitingOpenedSongs();
  void sendSupportMail(const SupportContact::Message& message, bool isReport);

  SettingsStore& settings_;
  ControllerFactory factory_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<ShellReviewController> controller_;
  AppMenus* menus_ = nullptr;
  PersonalKeyBox* fanartBox_ = nullptr;
  PersonalKeyBox* acoustIDBox_ = nullptr;
  QByteArrayList waiting_;
  LaunchNotice waitingNotice_;
};

}  // namespace orv
