#include "textkeys/placeholder_tags.h"

#include <set>

#include "support/regex.h"
#include "support/text.h"
#include "textkeys/album_keys.h"

namespace orv::PlaceholderTags {

namespace {

// The folded runs of letters and numbers, joined with one blank.
std::string keyOf(const std::optional<std::string>& text) {
  if (!text) return {};
  return text::join(AlbumKeys::letterNumberRuns(text::keyFold(*text)), " ");
}

bool among(const std::optional<std::string>& text, const std::set<std::string>& keys) {
  const std::string key = keyOf(text);
  return !key.empty() && keys.contains(key);
}

}  // namespace

bool isPlaceholderTitle(const std::optional<std::string>& title) {
  static const Regex numbered("^(?:audio ?)?track ?[0-9]{1,3}$");
  const std::string key = keyOf(title);
  return key == "unknown title" || numbered.fullMatch(key);
}

bool isPlaceholderArtist(const std::optional<std::string>& artist) {
  static const std::set<std::string> keys = {"unknown artist", "unknown", "unbekannter interpret",
                                             "artiste inconnu", "artista desconocido"};
  return among(artist, keys);
}

bool isPlaceholderAlbum(const std::optional<std::string>& album) {
  static const std::set<std::string> keys = {"unknown album", "unknown", "unbekanntes album",
                                             "album inconnu", "album desconocido"};
  return among(album, keys);
}

TagSet withoutPlaceholders(const TagSet& tags) {
  TagSet out = tags;
  if (isPlaceholderTitle(out.title)) out.title.reset();
  if (isPlaceholderArtist(out.artist)) out.artist.reset();
  if (isPlaceholderAlbum(out.album)) out.album.reset();
  if (isPlaceholderArtist(out.albumArtist)) out.albumArtist.reset();
  return out;
}

}  // namespace orv::PlaceholderTags
