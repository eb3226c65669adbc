#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "support/bytes.h"

namespace orv {

// One picture: the image bytes and the facts derived from them once, when the
// record is built. `sha256Hex` is the picture's identity everywhere.
struct Artwork {
  enum class MIME { jpeg, png, gif, unknown };

  // The 21 ID3 picture types, by the value of the attached-picture type byte.
  enum class PictureType : std::uint8_t {
    other = 0,
    fileIcon = 1,
    otherFileIcon = 2,
    frontCover = 3,
    backCover = 4,
    leafletPage = 5,
    media = 6,
    leadArtist = 7,
    artist = 8,
    conductor = 9,
    band = 10,
    composer = 11,
    lyricist = 12,
    recordingLocation = 13,
    duringRecording = 14,
    duringPerformance = 15,
    movieScreenCapture = 16,
    colouredFish = 17,
    illustration = 18,
    bandLogo = 19,
    publisherLogo = 20,
  };

  Bytes data;
  MIME mime = MIME::unknown;
  PictureType pictureType = PictureType::other;
  std::optional<std::int64_t> pixelWidth;
  std::optional<std::int64_t> pixelHeight;
  std::string sha256Hex;
  bool hasImage = false;

  Artwork();  // an empty picture of type `other`
  Artwork(Bytes data, PictureType pictureType);

  static MIME sniffMIME(const Bytes& data);
  static std::optional<std::pair<std::int64_t, std::int64_t>> parseDimensions(const Bytes& data,
                                                                              MIME mime);
  // Same picture with its bytes replaced when the new buffer has the same
  // length; nothing is derived again. Otherwise the picture unchanged.
  Artwork withBytes(const Bytes& bytes) const;
  bool isUsableCover() const;

  friend bool operator==(const Artwork& a, const Artwork& b);

 private:
  static std::optional<std::pair<std::int64_t, std::int64_t>> parseJPEGDimensions(
      const Bytes& data);
  static std::uint32_t beUInt32(const Bytes& data, std::size_t offset);
  static bool holdsImage(const Bytes& data, MIME mime);
};

// Raw texts of the MIME cases ("jpeg", "png", "gif", "unknown").
const char* rawValue(Artwork::MIME mime);
std::optional<Artwork::MIME> mimeFromRaw(std::string_view raw);
// A raw value above 20 is no picture type.
std::optional<Artwork::PictureType> pictureTypeFromRaw(int raw);
inline int rawValue(Artwork::PictureType type) {
  return static_cast<int>(type);
}

}  // namespace orv
