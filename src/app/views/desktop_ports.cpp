#include "views/desktop_ports.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QUrl>

#include "views/review_row_roles.h"

namespace orv {

void StatusAnnouncer::announce(const std::string& text) {
  if (!status_) return;
  status_->setAccessibleName(QString::fromStdString(text));
  QAccessibleEvent event(status_.data(), QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
  QAccessibleEvent alert(status_.data(), QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

bool DesktopLinkOpener::open(const std::string& link) {
  // A link from an answer must not start a program or open a local file.
  if (!RowRoles::isWebLink(link)) return false;
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(link), QUrl::StrictMode));
}

}  // namespace orv
