/*
 * Tells whether bytes can be opened as an image, HEIF through libheif and the rest through Qt,
 * going by the content and without asking for the decoded pixels.
 */
#include "imaging/image_probe.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "imaging/image_decoding.h"

namespace orv::Imaging {

bool isReadableImage(const Bytes& data) {
  if (data.empty()) return false;
  // HEIF and HEIC pictures are read through libheif, not Qt.
  if (detail::looksLikeHeif(data)) return detail::readProperties(data).has_value();
  // Borrows the bytes without a copy; `data` outlives the local buffer and reader.
  QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                           static_cast<qsizetype>(data.size()));
  QBuffer buffer(&raw);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAllocationLimit(detail::allocationLimitMegabytes);
  if (!reader.canRead() || reader.format().isEmpty()) return false;
  return reader.imageCount() >= 1;
}

}  // namespace orv::Imaging
