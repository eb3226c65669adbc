#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QMessageBox;
class QWidget;

namespace orv {

class MainWindow;

// The alert that says a support message is copied, offers to open it in the
// user's mail application, and tells the user when that did not open.
namespace SupportMailPrompt {

using OpenLink = std::function<bool(const std::string& link)>;
using CopyText = std::function<void(const QString& text)>;

// Opens a mailto: link with the desktop's mail application.
bool openMailLink(const std::string& link);
// Puts the text on the clipboard.
void copyToClipboard(const QString& text);

// Copies `body`, then shows the alert: as a sheet on `window` unless it
// already shows one (then application-modal). Returns at once; the alert
// answers later. "Open in <mailApp>" opens `link`; when there is no link or
// it does not open, a second alert says so (the message stays copied).
// Gives the alert shown.
QMessageBox* present(const std::optional<std::string>& link, const QString& body, bool isReport,
                     bool withDetails, MainWindow* window,
                     const std::optional<std::string>& mailApp, OpenLink open = openMailLink,
                     CopyText copy = copyToClipboard,
                     const std::string& address = "support@orvellion.app");

}  // namespace SupportMailPrompt

// The name of the application that opens mail links, asked of
// `xdg-mime query default x-scheme-handler/mailto`: the Name of its desktop
// entry, or the entry's file name without ".desktop"; absent when none is set.
std::optional<std::string> defaultMailAppName();

// The name for a desktop entry id ("org.gnome.Evolution.desktop"): the
// entry's Name when its file is found among the applications folders, else
// the id without ".desktop".
std::string desktopEntryName(const QString& entryId);

}  // namespace orv
