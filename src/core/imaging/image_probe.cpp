#include "imaging/image_probe.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace orv::Imaging {

bool isReadableImage(const Bytes& data) {
  if (data.empty()) return false;
  QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                           static_cast<qsizetype>(data.size()));
  QBuffer buffer(&raw);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead() || reader.format().isEmpty()) return false;
  return reader.imageCount() >= 1;
}

}  // namespace orv::Imaging
