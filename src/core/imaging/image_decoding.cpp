/*
 * Reads image properties and decodes pictures to upright QImages. `looksLikeHeif` picks the route:
 * HEIF goes through libheif, which hands the picture over already turned, and everything else
 * through a Reader with Qt's own turning switched off, so that the orientation is looked up here
 * and applied once. Properties and decoding choose the route the same way, which keeps their
 * answers about one file in step. The bytes are borrowed throughout and must outlive the readers
 * and contexts over them.
 */
#include "imaging/image_decoding.h"

#include <libheif/heif.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace orv::Imaging::detail {
namespace {

constexpr std::int64_t allocationLimitBytes =
    static_cast<std::int64_t>(allocationLimitMegabytes) * 1024 * 1024;

// fromRawData copies nothing, so the result is valid only while `data` is alive and unchanged.
QByteArray rawView(const Bytes& data) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                 static_cast<qsizetype>(data.size()));
}

// A reader over the bytes, with the allocation limit set. The bytes must
// outlive it.
struct Reader {
  // The content decides the format, as the bytes come without a file name. Automatic turning is
  // off because the callers read the transformation themselves; with it on, `decodeUpright` would
  // turn a picture twice.
  explicit Reader(const Bytes& data) : raw(rawView(data)), buffer(&raw) {
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(allocationLimitMegabytes);
  }
  // The member order matters: the buffer points at `raw` and the reader at the buffer, and members
  // are destroyed from the last to the first.
  QByteArray raw;
  QBuffer buffer;
  QImageReader reader;
};

std::optional<int> exifFromQt(QImageIOHandler::Transformations t) {
  switch (static_cast<int>(t)) {
    case QImageIOHandler::TransformationNone:
      return 1;
    case QImageIOHandler::TransformationMirror:
      return 2;
    case QImageIOHandler::TransformationRotate180:
      return 3;
    case QImageIOHandler::TransformationFlip:
      return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
      return 5;
    case QImageIOHandler::TransformationRotate90:
      return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
      return 7;
    case QImageIOHandler::TransformationRotate270:
      return 8;
    default:
      return std::nullopt;
  }
}

bool formatHasAlpha(QImage::Format format) {
  return QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
}

// Pixels that are indices into a colour table, or a format not known yet.
bool isPaletteOrUnknown(QImage::Format format) {
  return format == QImage::Format_Invalid || format == QImage::Format_Indexed8 ||
         format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

bool withinAllocationLimit(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return false;
  // Counts four bytes a pixel whatever the format, and divides so that no product can overflow.
  // The limit holds 134,217,728 pixels, so at a height of 10,000 the width may be up to 13,421.
  return width <= allocationLimitBytes / 4 / height;
}

// --- HEIF through libheif ---

struct HeifContext {
  HeifContext() : ctx(heif_context_alloc()) {}
  // The handle is released before the context it came from; either may be null when opening
  // stopped early.
  ~HeifContext() {
    if (handle) heif_image_handle_release(handle);
    if (ctx) heif_context_free(ctx);
  }
  HeifContext(const HeifContext&) = delete;
  HeifContext& operator=(const HeifContext&) = delete;
  heif_context* ctx = nullptr;
  heif_image_handle* handle = nullptr;
};

// Opens the primary image; the bytes must outlive the context.
bool openHeif(const Bytes& data, HeifContext& h) {
  if (!h.ctx) return false;
  heif_context_set_maximum_image_size_limit(h.ctx, 32768);
  heif_error err =
      heif_context_read_from_memory_without_copy(h.ctx, data.data(), data.size(), nullptr);
  if (err.code != heif_error_Ok) return false;
  err = heif_context_get_primary_image_handle(h.ctx, &h.handle);
  return err.code == heif_error_Ok && h.handle;
}

std::optional<ImageProperties> heifProperties(const Bytes& data) {
  HeifContext h;
  if (!openHeif(data, h)) return std::nullopt;
  ImageProperties p;
  p.format = "heif";
  // libheif reports the size as displayed and decodes upright: the picture's
  // rotation and mirroring live in its own boxes, not in an EXIF orientation.
  p.pixelWidth = heif_image_handle_get_width(h.handle);
  p.pixelHeight = heif_image_handle_get_height(h.handle);
  p.hasAlpha = heif_image_handle_has_alpha_channel(h.handle) != 0;
  p.imageCount = heif_context_get_number_of_top_level_images(h.ctx);
  if (p.pixelWidth <= 0 || p.pixelHeight <= 0 || p.imageCount < 1) return std::nullopt;
  return p;
}

std::optional<QImage> heifDecode(const Bytes& data) {
  HeifContext h;
  if (!openHeif(data, h)) return std::nullopt;
  const int width = heif_image_handle_get_width(h.handle);
  const int height = heif_image_handle_get_height(h.handle);
  // Tested on the size from the handle, before libheif spends memory on the pixels.
  if (!withinAllocationLimit(width, height)) return std::nullopt;
  const bool alpha = heif_image_handle_has_alpha_channel(h.handle) != 0;
  heif_image* img = nullptr;
  heif_error err = heif_decode_image(
      h.handle, &img, heif_colorspace_RGB,
      alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
  if (err.code != heif_error_Ok || !img) return std::nullopt;
  // Owns the decoded image from here on, so that the early returns below release it.
  std::unique_ptr<heif_image, void (*)(const heif_image*)> owner(img, heif_image_release);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(img, heif_channel_interleaved);
  const int hgt = heif_image_get_height(img, heif_channel_interleaved);
  if (!plane || w <= 0 || hgt <= 0) return std::nullopt;
  QImage out(w, hgt, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (out.isNull()) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>(w) * (alpha ? 4 : 3);
  // With a stride shorter than a row, the copy would run into the next row and, at the last one,
  // past the plane.
  if (static_cast<std::size_t>(stride) < rowBytes) return std::nullopt;
  for (int y = 0; y < hgt; ++y) {
    std::memcpy(out.scanLine(y), plane + static_cast<std::size_t>(y) * stride, rowBytes);
  }
  return out;
}

// Assembled byte by byte, so neither the alignment of `p` nor the machine's byte order matters.
// The caller makes sure that four bytes are there.
std::uint32_t readU32(const std::uint8_t* p, bool bigEndian) {
  return bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                      std::uint32_t(p[2]) << 8 | p[3])
                   : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[1]) << 8 | p[0]);
}

std::uint16_t readU16(const std::uint8_t* p, bool bigEndian) {
  return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                   : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

// The orientation tag of the first image file directory of TIFF-shaped EXIF.
std::optional<int> tiffOrientation(const std::uint8_t* d, std::size_t n) {
  // The header takes 8 bytes: the byte order mark, the number 42 and the directory's offset,
  // counted from `d`.
  if (n < 8) return std::nullopt;
  bool big;
  if (d[0] == 'M' && d[1] == 'M') {
    big = true;
  } else if (d[0] == 'I' && d[1] == 'I') {
    big = false;
  } else {
    return std::nullopt;
  }
  if (readU16(d + 2, big) != 42) return std::nullopt;
  const std::size_t ifd = readU32(d + 4, big);
  // Compared before subtracting, since the unsigned `n - ifd` would wrap for an offset past the
  // end.
  if (ifd > n || n - ifd < 2) return std::nullopt;
  const std::size_t count = readU16(d + ifd, big);
  for (std::size_t i = 0; i < count; ++i) {
    // Two bytes of count come first, then 12 bytes an entry: with the directory at 8, entry 0
    // starts at 10 and entry 1 at 22.
    const std::size_t entry = ifd + 2 + i * 12;
    if (entry > n || n - entry < 12) return std::nullopt;
    if (readU16(d + entry, big) != 0x0112) continue;
    if (readU16(d + entry + 2, big) != 3) return std::nullopt;  // SHORT
    // A SHORT sits in the first two bytes of the four-byte value field, in either byte order.
    const int value = readU16(d + entry + 8, big);
    if (value < 1 || value > 8) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

bool looksLikeHeif(const Bytes& data) {
  if (data.size() < 12) return false;
  if (std::memcmp(data.data() + 4, "ftyp", 4) != 0) return false;
  // libheif takes the length as an int, which the cap of 1 MiB keeps from overflowing. A HEIF kind
  // that this libheif cannot read answers false and is left to Qt.
  const heif_filetype_result r = heif_check_filetype(
      data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
  return r == heif_filetype_yes_supported;
}

std::optional<int> pngExifOrientation(const Bytes& data) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const std::size_t n = data.size();
  if (n < 8 || std::memcmp(data.data(), signature, 8) != 0) return std::nullopt;
  std::size_t p = 8;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so fewer than 12
  // bytes cannot hold one.
  while (p <= n && n - p >= 12) {
    const std::size_t length = readU32(data.data() + p, true);
    const std::uint8_t* type = data.data() + p + 4;
    // The loop's test makes this subtraction safe from wrapping, and the check in turn keeps `p`
    // from passing `n`.
    if (length > n - p - 12) return std::nullopt;
    if (std::memcmp(type, "eXIf", 4) == 0) return tiffOrientation(type + 4, length);
    // The walk ends at the pixel data, so an eXIf chunk is found only ahead of it.
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    // A 13-byte IHDR at 8 puts the next chunk at 33.
    p += 12 + length;
  }
  return std::nullopt;
}

QImage applyOrientation(const QImage& image, int orientation) {
  switch (orientation) {
    case 2:
      return image.mirrored(true, false);
    case 3:
      return image.mirrored(true, true);
    case 4:
      return image.mirrored(false, true);
    case 5:
      // The quarter turn clockwise takes the pixel at (x, y) to (h-1-y, x), and the mirroring then
      // to (y, x), which swaps the axes. Mirroring first would give orientation 7 instead.
      return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
      return image.transformed(QTransform().rotate(90));
    case 7:
      return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
      return image.transformed(QTransform().rotate(270));
    default:
      return image;
  }
}

// For 4000 by 3000 and a limit of 1000, the longer side becomes exactly 1000 and the other 750. A
// side of 1 beside 5000 would round to 0 and is held at 1. A limit of zero or less means no limit.
QSize fittedSize(std::int64_t width, std::int64_t height, std::int64_t maxPixelSize) {
  const std::int64_t longest = std::max(width, height);
  if (maxPixelSize <= 0 || longest <= maxPixelSize) {
    return QSize(static_cast<int>(std::max<std::int64_t>(width, 1)),
                 static_cast<int>(std::max<std::int64_t>(height, 1)));
  }
  auto side = [&](std::int64_t v) {
    if (v == longest) return maxPixelSize;
    const double scaled =
        static_cast<double>(v) * static_cast<double>(maxPixelSize) / static_cast<double>(longest);
    return std::max<std::int64_t>(1, std::llround(scaled));
  };
  return QSize(static_cast<int>(side(width)), static_cast<int>(side(height)));
}

// Answers from the header where that is enough. On the Qt route the size is the stored one, not
// turned, with the orientation given beside it.
std::optional<ImageProperties> readProperties(const Bytes& data) {
  if (data.empty()) return std::nullopt;
  if (looksLikeHeif(data)) return heifProperties(data);
  Reader r(data);
  if (!r.reader.canRead()) return std::nullopt;
  ImageProperties p;
  p.format = QString::fromLatin1(r.reader.format()).toLower().toStdString();
  if (p.format == "jpg") p.format = "jpeg";
  if (p.format == "tif") p.format = "tiff";
  QSize size = r.reader.size();
  const QImage::Format pixelFormat = r.reader.imageFormat();
  if (r.reader.supportsOption(QImageIOHandler::ImageTransformation)) {
    p.orientation = exifFromQt(r.reader.transformation());
  } else if (p.format == "png") {
    p.orientation = pngExifOrientation(data);
  }
  p.imageCount = std::max(r.reader.imageCount(), 1);
  // A palette's transparency lies in its colour table, and some headers tell no size, so both
  // cases need the picture decoded. A second Reader does this from the start of the bytes.
  const bool needsDecode = !size.isValid() || isPaletteOrUnknown(pixelFormat);
  if (needsDecode) {
    Reader full(data);
    QImage image = full.reader.read();
    if (image.isNull()) return std::nullopt;
    size = image.size();
    p.hasAlpha = image.hasAlphaChannel();
  } else {
    p.hasAlpha = formatHasAlpha(pixelFormat);
  }
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
  p.pixelWidth = size.width();
  p.pixelHeight = size.height();
  return p;
}

std::optional<QImage> decodeUpright(const Bytes& data, std::optional<std::int64_t> maxPixelSize) {
  if (data.empty()) return std::nullopt;
  QImage image;
  if (looksLikeHeif(data)) {
    auto decoded = heifDecode(data);
    if (!decoded) return std::nullopt;
    image = std::move(*decoded);
  } else {
    Reader r(data);
    if (!r.reader.canRead()) return std::nullopt;
    int orientation = 1;
    if (r.reader.supportsOption(QImageIOHandler::ImageTransformation)) {
      orientation = exifFromQt(r.reader.transformation()).value_or(1);
    } else if (r.reader.format() == "png") {
      orientation = pngExifOrientation(data).value_or(1);
    }
    const QSize stored = r.reader.size();
    // Refuses a large picture before its pixels are decoded. When the header gives no size, the
    // reader's own allocation limit still applies.
    if (stored.isValid() && !withinAllocationLimit(stored.width(), stored.height())) {
      return std::nullopt;
    }
    // Qt scales pictures of one bit a pixel without their colour table
    // (blue and yellow come out black and white), so those, and any picture
    // whose pixel format the header does not tell, are decoded whole and
    // scaled below from 32 bits a pixel.
    if (maxPixelSize && stored.isValid() && !isPaletteOrUnknown(r.reader.imageFormat()) &&
        std::max(stored.width(), stored.height()) > *maxPixelSize) {
      // Scaling keeps the aspect ratio, so the stored size gives the same
      // result before and after the orientation turn.
      r.reader.setScaledSize(fittedSize(stored.width(), stored.height(), *maxPixelSize));
    }
    image = r.reader.read();
    if (image.isNull()) return std::nullopt;
    image = applyOrientation(image, orientation);
  }
  if (image.isNull()) return std::nullopt;
  // Meant for HEIF pictures and those the reader was not asked to scale; one it has scaled already
  // fits.
  if (maxPixelSize && std::max(image.width(), image.height()) > *maxPixelSize) {
    if (isPaletteOrUnknown(image.format())) {
      image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                            : QImage::Format_RGB32);
    }
    image = image.scaled(fittedSize(image.width(), image.height(), *maxPixelSize),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace orv::Imaging::detail
