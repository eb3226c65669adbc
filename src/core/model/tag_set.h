#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/artwork.h"

namespace orv {

// The tags of one music file. An absent field means the file holds no value
// for it (in a proposal: the value is to be removed).
struct TagSet {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> albumArtist;
  std::optional<std::string> composer;
  std::optional<std::string> genre;
  std::optional<std::string> releaseDate;
  std::optional<std::int64_t> year;
  std::optional<std::int64_t> trackNumber;
  std::optional<std::int64_t> trackTotal;
  std::optional<std::int64_t> discNumber;
  std::optional<std::int64_t> discTotal;
  std::optional<bool> compilation;
  std::optional<std::string> comment;
  std::vector<Artwork> artworks;

  static const TagSet empty;

  // Field by field; texts by canonical equivalence; no normalisation.
  friend bool operator==(const TagSet& a, const TagSet& b);
};

// True when both are absent or both present and canonically equivalent.
bool sameOptionalText(const std::optional<std::string>& a, const std::optional<std::string>& b);

namespace TagNormalization {
std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text);
std::optional<std::int64_t> year(const std::optional<std::string>& fromReleaseDate);
TagSet normalized(const TagSet& tags);
}  // namespace TagNormalization

enum class AudioFormat { mp3, m4a, flac, wav, aiff };

namespace AudioFormats {
// "mp3", "m4a", "flac", "wav", "wave", "aif", "aiff", "aifc".
const std::set<std::string>& supportedExtensions();
// The format of a file extension (without the dot), in any letter case.
std::optional<AudioFormat> fromFileExtension(std::string_view extension);
}  // namespace AudioFormats

}  // namespace orv
