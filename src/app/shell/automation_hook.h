#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QLocalSocket;
class QMainWindow;

namespace orv {

class ReviewHost;

// A way in for the acceptance tests, inert as shipped: only when the
// environment names a local socket in "ORVELLION_AUTOMATION" does the
// application connect to it and answer one command a line, as a person
// would act on the window and read it:
//
//   items                  the named items of the review list on screen now,
//                          with their texts and places (JSON)
//   click X Y [right]      a mouse click at a point of the review list
//   key SEQUENCE           a key press ("Ctrl+Z", "Return", "Down"...)
//   menu TITLE|ITEM        the menu bar's command, chosen
//   window                 the window's frame and the list's origin on the
//                          screen, its state, whether it is active, where
//                          the keys go and its minimum height (JSON)
//   popup                  the texts of the open pop-up menu, or of a
//                          panel's completion list, and where each entry
//                          lies on the screen (JSON)
//   popup-pick TEXT        the pop-up's command that starts with TEXT, chosen
//   dialog                 the open dialog's title, text and buttons, and
//                          where each button lies on the screen (JSON)
//   dialog-press TEXT      the dialog's button of that text, pressed
//   shot PATH              the window saved as a PNG picture
//   quit                   the window closed, as its close button does
//
// Places on the screen let a test act as a person does, with the window
// system's own pointer and keys; click and key act inside the application.
//
// Each answer is one line: "ok", "error: ..." or a JSON text. The same
// variable lets the web look-ups use plain http on the loopback host, where
// the tests' servers are.
class AutomationHook : public QObject {
 public:
  static constexpr const char* variable = "ORVELLION_AUTOMATION";

  // The socket the environment names; absent as shipped.
  static std::optional<QString> socketFromEnvironment();

  // Connects to `socket` and serves the window's commands until it closes.
  AutomationHook(const QString& socket, QMainWindow& window, ReviewHost* review,
                 QObject* parent = nullptr);

  // One command's answer (what the socket is sent).
  QString answer(const QString& line);

 private:
  void readCommands();
  QString items() const;
  QString windowPlace() const;
  QString click(const QStringList& words);
  QString key(const QString& sequence);
  QString menu(const QString& path);
  QString popup(const QString& pick);
  QString dialog(const QString& press);
  QString shot(const QString& path);

  QPointer<QMainWindow> window_;
  QPointer<ReviewHost> review_;
  QLocalSocket* socket_ = nullptr;
};

}  // namespace orv
