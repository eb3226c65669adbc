#include "views/file_link.h"

#include <limits.h>
#include <unistd.h>

#include <QByteArray>

namespace orv::FileLink {

namespace {

// Whether a link's host (as Qt gives it: fully encoded, lower-cased) names
// this computer: no host, "localhost", or the computer's own name in any
// case.
bool namesThisComputer(const QString& host) {
  if (host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return false;
  return host.compare(QString::fromLocal8Bit(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<Refusal> refusal(const QUrl& link) {
  if (!link.isLocalFile()) return std::nullopt;
  if (!namesThisComputer(link.host(QUrl::FullyEncoded))) return Refusal::otherComputer;
  if (namedPath(link).find('\0') != std::string::npos) return Refusal::nulByte;
  return std::nullopt;
}

std::optional<std::string> localPath(const QUrl& link) {
  if (!link.isLocalFile() || refusal(link)) return std::nullopt;
  return namedPath(link);
}

std::string namedPath(const QUrl& link) {
  // Fully encoded, the path is plain ASCII with every other byte as %XX.
  return QByteArray::fromPercentEncoding(link.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

bool isLinkText(std::string_view file) {
  return file.starts_with("file:");
}

QUrl link(const std::string& path) {
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"),
                           QUrl::StrictMode);
}

}  // namespace orv::FileLink
