#include "views/file_link.h"

#include <QByteArray>

namespace orv::FileLink {

std::optional<std::string> localPath(const QUrl& link) {
  if (!link.isLocalFile()) return std::nullopt;
  // Fully encoded, the link is plain ASCII with every other byte as %XX.
  QByteArray encoded = link.path(QUrl::FullyEncoded).toLatin1();
  const QString host = link.host(QUrl::FullyEncoded);
  if (!host.isEmpty()) {
    if (!encoded.isEmpty() && !encoded.startsWith('/')) encoded.prepend('/');
    encoded.prepend("//" + host.toLatin1());
  }
  return QByteArray::fromPercentEncoding(encoded).toStdString();
}

QUrl link(const std::string& path) {
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"),
                           QUrl::StrictMode);
}

}  // namespace orv::FileLink
