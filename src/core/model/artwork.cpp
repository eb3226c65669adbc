/*
 * Derives what can be told about a picture from its bytes alone. The constructor runs the chain:
 * the leading bytes give the format, the format picks the size parser, and bytes and format
 * together decide whether there is an image. These facts are not derived again later, so code that
 * assigns `data` directly leaves them as they were.
 */
#include "model/artwork.h"

#include "imaging/image_probe.h"
#include "support/hashing.h"

namespace orv {

Artwork::Artwork() : Artwork(Bytes(), PictureType::other) {}

Artwork::Artwork(Bytes bytes, PictureType type) : data(std::move(bytes)), pictureType(type) {
  // The format must be set first, as the size parser and the image test below both read it. The
  // parameter `bytes` has been moved from by now, so everything reads `data`.
  mime = sniffMIME(data);
  if (auto size = parseDimensions(data, mime)) {
    pixelWidth = size->first;
    pixelHeight = size->second;
  }
  sha256Hex = Hashing::sha256Hex(data.span());
  hasImage = holdsImage(data, mime);
}

Artwork::MIME Artwork::sniffMIME(const Bytes& d) {
  const std::size_t n = d.size();
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return MIME::jpeg;
  static constexpr std::uint8_t kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (n >= 8) {
    bool png = true;
    for (std::size_t i = 0; i < 8; ++i) png = png && d[i] == kPng[i];
    if (png) return MIME::png;
  }
  if (n >= 6 && d[0] == 0x47 && d[1] == 0x49 && d[2] == 0x46) return MIME::gif;
  return MIME::unknown;
}

std::uint32_t Artwork::beUInt32(const Bytes& d, std::size_t o) {
  return (std::uint32_t{d[o]} << 24) | (std::uint32_t{d[o + 1]} << 16) |
         (std::uint32_t{d[o + 2]} << 8) | std::uint32_t{d[o + 3]};
}

std::optional<std::pair<std::int64_t, std::int64_t>> Artwork::parseDimensions(const Bytes& d,
                                                                              MIME mime) {
  switch (mime) {
    case MIME::gif:
    case MIME::unknown:
      return std::nullopt;
    case MIME::png: {
      // The signature takes 8 bytes, the first chunk's length and type 4 each, which puts the
      // width at 16 and the height at 20; 24 bytes cover both.
      if (d.size() < 24) return std::nullopt;
      std::uint32_t w = beUInt32(d, 16);
      std::uint32_t h = beUInt32(d, 20);
      if (w == 0 || h == 0) return std::nullopt;
      return std::pair<std::int64_t, std::int64_t>{w, h};
    }
    case MIME::jpeg:
      return parseJPEGDimensions(d);
  }
  return std::nullopt;
}

std::optional<std::pair<std::int64_t, std::int64_t>> Artwork::parseJPEGDimensions(const Bytes& d) {
  const std::size_t n = d.size();
  if (n < 12 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
  auto be16 = [&](std::size_t o) { return (std::size_t{d[o]} << 8) | std::size_t{d[o + 1]}; };
  std::size_t p = 2;
  // Each branch moves `p` forward or returns, so the walk ends; the bound keeps the furthest read,
  // `p + 8`, inside the buffer.
  while (p + 9 < n) {
    if (d[p] != 0xFF) {
      p += 1;
      continue;
    }
    const std::uint8_t m = d[p + 1];
    if (m == 0xFF) {
      p += 1;
    } else if (m >= 0xD0 && m <= 0xD9) {
      // These markers stand alone without a length field, so just their two bytes are skipped.
      p += 2;
    } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      // Marker, length and one precision byte come before the size, so the height sits at +5 and
      // the width at +7. C4, C8 and CC lie in the same range but are no frame headers.
      const std::size_t h = be16(p + 5);
      const std::size_t w = be16(p + 7);
      if (w == 0 || h == 0) return std::nullopt;
      return std::pair<std::int64_t, std::int64_t>{static_cast<std::int64_t>(w),
                                                   static_cast<std::int64_t>(h)};
    } else {
      const std::size_t len = be16(p + 2);
      if (len < 2) return std::nullopt;
      // The length counts its own two bytes but not the marker: at offset 2, FF E0 00 10 gives 16
      // and moves `p` to 20.
      p += 2 + len;
    }
  }
  return std::nullopt;
}

bool Artwork::holdsImage(const Bytes& d, MIME mime) {
  if (d.empty()) return false;
  if (mime != MIME::unknown) return true;
  return Imaging::isReadableImage(d);
}

Artwork Artwork::withBytes(const Bytes& bytes) const {
  if (bytes.size() != data.size()) return *this;
  Artwork copy = *this;
  copy.data = bytes;
  return copy;
}

bool Artwork::isUsableCover() const {
  return hasImage && pictureType != PictureType::fileIcon &&
         pictureType != PictureType::otherFileIcon;
}

bool operator==(const Artwork& a, const Artwork& b) {
  return a.mime == b.mime && a.pictureType == b.pictureType && a.pixelWidth == b.pixelWidth &&
         a.pixelHeight == b.pixelHeight && a.sha256Hex == b.sha256Hex && a.hasImage == b.hasImage &&
         a.data == b.data;
}

const char* rawValue(Artwork::MIME mime) {
  switch (mime) {
    case Artwork::MIME::jpeg:
      return "jpeg";
    case Artwork::MIME::png:
      return "png";
    case Artwork::MIME::gif:
      return "gif";
    case Artwork::MIME::unknown:
      return "unknown";
  }
  return "unknown";
}

std::optional<Artwork::MIME> mimeFromRaw(std::string_view raw) {
  if (raw == "jpeg") return Artwork::MIME::jpeg;
  if (raw == "png") return Artwork::MIME::png;
  if (raw == "gif") return Artwork::MIME::gif;
  if (raw == "unknown") return Artwork::MIME::unknown;
  return std::nullopt;
}

std::optional<Artwork::PictureType> pictureTypeFromRaw(int raw) {
  // Checked before the cast, as the enum is one byte wide: 256 would otherwise wrap to 0 and pass
  // as `other`.
  if (raw < 0 || raw > 20) return std::nullopt;
  return static_cast<Artwork::PictureType>(raw);
}

}  // namespace orv
