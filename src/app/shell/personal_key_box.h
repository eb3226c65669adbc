#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

#include "artwork/fanart_key_prompt.h"

class QLineEdit;
class QPushButton;

namespace orv {

class MainWindow;
class SettingsStore;

// The box in which the user types a personal key for a web service: the
// service's texts, a 300-pixel field that has the focus at once, and the
// buttons Save (the default), Cancel and Get a Key….
class PersonalKeyDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Choice { save, cancel, getKey };

  PersonalKeyDialog(const FanartKeyPrompt::Texts& texts, const QString& current, QWidget* parent);

  QLineEdit* field() const { return field_; }
  QPushButton* button(Choice choice) const;

 signals:
  void chosen(Choice choice, const QString& typed);

 private:
  QLineEdit* field_ = nullptr;
  QPushButton* buttons_[3] = {};
};

// One personal key of the application: how its box reads, where the key is
// kept and where a user gets one. "Get a Key…" opens the key page; the box
// then comes back by itself, once, with what the user had typed: when the
// application becomes active again after the user left it, or after 8
// seconds when the application never lost the focus (the browser opened
// behind it). When the desktop opens no browser, a message says so with the
// page's address to copy, and the box comes back once it is closed.
class PersonalKeyBox : public QObject {
  Q_OBJECT

 public:
  struct Service {
    // The box's texts, asked each time it is shown (they may tell the
    // stored key's standing).
    std::function<FanartKeyPrompt::Texts()> texts;
    std::string keyPageURL;
    std::function<std::string()> storedKey;
    std::function<void(const std::string& typed)> saveKey;
  };

  PersonalKeyBox(MainWindow& window, Service service,
                 std::function<bool(const std::string&)> openLink, QObject* parent = nullptr);

  // The menu command: the box with the stored key.
  void edit();
  // Shows the box as a sheet on the window; nothing when a sheet is open.
  void show(const QString& current);
  // The box shown now, or null.
  PersonalKeyDialog* box() const { return box_; }

  // How long the box waits for the user to leave for the browser.
  static constexpr int returnDelayMs = 8000;
  // Arranges the one-time return of the box with `typed`.
  void reopenOnReturn(const QString& typed);
  bool returnPending() const { return pending_; }
  // The application's focus changed (also called by tests).
  void applicationStateChanged(Qt::ApplicationState state);
  // The wait for the user to leave ended (also called by tests).
  void returnDelayEnded();

 private:
  void reopen();
  void tellBrowserDidNotOpen(const QString& typed);

  MainWindow& window_;
  Service service_;
  std::function<bool(const std::string&)> openLink_;
  QPointer<PersonalKeyDialog> box_;
  QTimer returnDelay_;
  bool pending_ = false;
  bool leftForBrowser_ = false;
  QString typed_;
};

// The fanart personal key: the core's texts, kept in the settings.
// `keyRefused` tells whether fanart refused the stored key (none: never);
// `saved` runs after every save (none: nothing).
PersonalKeyBox::Service fanartKeyService(SettingsStore& settings,
                                         std::function<bool()> keyRefused = {},
                                         std::function<void()> saved = {});

// The user's own AcoustID key, with which songs are recognised by their sound.
namespace AcoustIDKey {
inline constexpr const char* setting = "OrvellionAcoustIDKey";
inline constexpr const char* keyPageSetting = "OrvellionAcoustIDKeyPage";
inline constexpr const char* defaultKeyPageURL = "https://acoustid.org/new-application";
// The box's texts; with `refused`, they say that AcoustID refused the stored
// key and how to get a new one.
FanartKeyPrompt::Texts texts(bool refused = false);
std::string stored(const SettingsStore& settings);
// Stores the trimmed key; a blank text removes it.
void save(const std::string& typed, SettingsStore& settings);
}  // namespace AcoustIDKey

// `keyRefused` tells whether AcoustID refused the stored key (none: never);
// `saved` runs after a key that is not blank was saved (none: nothing).
PersonalKeyBox::Service acoustIDKeyService(SettingsStore& settings,
                                           std::function<bool()> keyRefused = {},
                                           std::function<void()> saved = {});

}  // namespace orv
