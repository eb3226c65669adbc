/*
 * Judges one file's tags by fixed rules and collects a Reason for each rule that fails. Title,
 * artist and album are trimmed first, then lower-cased copies are compared with placeholder words;
 * titles also go through number checks. Plain ASCII text takes short local paths, while other text
 * goes through the Unicode helpers. Nothing is kept between calls.
 */
#include "library/needs_tuning_analyzer.h"

#include <array>

#include "albums/compilation_detection.h"
#include "support/text.h"

namespace orv::NeedsTuningAnalyzer {
namespace {

// Indexed by the numeric value of Reason, in both directions, so the order here must match the
// enum. A case inserted in only one of the two places would shift the names after it.
constexpr std::array<const char*, 8> kRawValues = {
    "missingTitle",      "missingArtist",    "missingAlbum", "placeholderTitle",
    "placeholderArtist", "placeholderAlbum", "noArtwork",    "placeholderVariousArtistsAlbumArtist",
};

// Entries must be lower case, because they are compared with a lower-cased title.
constexpr std::array<std::string_view, 5> kPlaceholderTitles = {"unknown", "unknown title",
                                                                "untitled", "audio track", "track"};
constexpr std::array<std::string_view, 2> kTrackNumberPrefixes = {"audio track", "track"};

bool isAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Most tags are plain ASCII: those are lower-cased and tested without ICU.
std::string lowercased(std::string_view s) {
  if (!isAscii(s)) return text::lowercased(s);
  std::string lowered(s);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Every character is a number character (judged by its first scalar); an
// empty text qualifies. In ASCII only the digits are number characters.
bool allNumberCharacters(std::string_view s) {
  if (isAscii(s)) {
    for (char c : s) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  }
  for (const std::string& character : text::characters(s)) {
    if (!text::hasNumericProperty(text::firstScalar(character))) return false;
  }
  return true;
}

// The text after `prefix` when the text begins with it character by
// character: a combining mark on the prefix's last letter breaks the match.
std::optional<std::string> restAfterPrefix(std::string_view s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return std::nullopt;
  if (!isAscii(s)) {
    // Walks as many whole characters as the prefix has and compares their byte length. For "track"
    // with a two-byte accent on the k, five characters take 7 bytes instead of 5, so the prefix
    // does not match.
    const std::size_t wanted = text::characterCount(prefix);
    std::size_t bytes = 0;
    std::size_t taken = 0;
    for (const std::string& character : text::characters(s)) {
      if (taken == wanted || bytes >= prefix.size()) break;
      bytes += character.size();
      ++taken;
    }
    if (bytes != prefix.size()) return std::nullopt;
  }
  return std::string(s.substr(prefix.size()));
}

// Expects text that is already lower-cased; "Unknown" would not match.
bool isUnknownArtist(const std::string& lowered) {
  return lowered == "unknown" || lowered == "unknown artist";
}

bool isUnknownAlbum(const std::string& lowered) {
  return lowered == "unknown" || lowered == "unknown album";
}

}  // namespace

const char* rawValue(Reason reason) {
  return kRawValues[static_cast<std::size_t>(reason)];
}

std::optional<Reason> reasonFromRaw(std::string_view raw) {
  for (std::size_t i = 0; i < kRawValues.size(); ++i) {
    if (raw == kRawValues[i]) return static_cast<Reason>(i);
  }
  return std::nullopt;
}

bool isPlaceholderTitle(std::string_view title, std::string_view /*filename*/) {
  const std::string lowered = lowercased(title);
  for (std::string_view placeholder : kPlaceholderTitles) {
    if (lowered == placeholder) return true;
  }
  // "Track 07" is lowered to "track 07"; the prefix "track" leaves " 07", which trims to "07", all
  // digits, so it is a placeholder. "Track of Time" leaves letters and passes.
  for (std::string_view prefix : kTrackNumberPrefixes) {
    const std::optional<std::string> rest = restAfterPrefix(lowered, prefix);
    if (!rest) continue;
    const std::string number = text::trimBlanks(*rest);
    if (allNumberCharacters(number)) return true;
  }
  // Catches bare numbers such as "01". An empty title would also qualify, which is why reasons()
  // deals with a missing title before calling this.
  return allNumberCharacters(title);
}

std::vector<Reason> reasons(const TagSet& tags, std::string_view filename) {
  std::vector<Reason> found;
  const std::optional<std::string> title = TagNormalization::trimmedNonEmpty(tags.title);
  const std::optional<std::string> artist = TagNormalization::trimmedNonEmpty(tags.artist);
  const std::optional<std::string> album = TagNormalization::trimmedNonEmpty(tags.album);

  if (!title) {
    found.push_back(Reason::missingTitle);
  } else if (isPlaceholderTitle(*title, filename)) {
    found.push_back(Reason::placeholderTitle);
  }

  // Kept beyond the artist rule because the album artist rule at the end needs it again.
  const std::string loweredArtist = artist ? lowercased(*artist) : std::string();
  if (!artist) {
    found.push_back(Reason::missingArtist);
  } else if (isUnknownArtist(loweredArtist)) {
    found.push_back(Reason::placeholderArtist);
  }

  if (!album) {
    found.push_back(Reason::missingAlbum);
  } else if (isUnknownAlbum(lowercased(*album))) {
    found.push_back(Reason::placeholderAlbum);
  }

  // One usable cover is enough; artwork that is present but not usable still leads to noArtwork.
  bool hasCover = false;
  for (const Artwork& artwork : tags.artworks) {
    if (artwork.isUsableCover()) {
      hasCover = true;
      break;
    }
  }
  if (!hasCover) found.push_back(Reason::noArtwork);

  // Fires only when the track has a real artist while the album artist is a various-artists name.
  // A missing or unknown artist already has its own reason, and an artist that is itself a
  // various-artists name does not count as a contradiction.
  if (artist && !isUnknownArtist(loweredArtist) &&
      CompilationDetection::isVariousArtistsName(tags.albumArtist) &&
      !CompilationDetection::isVariousArtistsName(artist)) {
    found.push_back(Reason::placeholderVariousArtistsAlbumArtist);
  }
  return found;
}

}  // namespace orv::NeedsTuningAnalyzer
