#pragma once

#include <QPointer>
#include <QWidget>

#include "views/announcer.h"
#include "views/link_opener.h"

namespace orv {

// Announces by naming a hidden status element and raising an accessibility
// event on it, which screen readers speak.
class StatusAnnouncer : public Announcer {
 public:
  explicit StatusAnnouncer(QWidget& status) : status_(&status) {}
  void announce(const std::string& text) override;

 private:
  QPointer<QWidget> status_;
};

// Opens web links (http and https only) with the desktop's default handler.
class DesktopLinkOpener : public LinkOpener {
 public:
  bool open(const std::string& link) override;
};

}  // namespace orv
