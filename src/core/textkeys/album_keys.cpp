/*
 * Builds comparison keys for album titles and artist names, and tests prefixes by whole
 * characters. The title key folds before it splits into runs, so punctuation and spacing do not
 * count, while the artist key starts from the one of ArtworkSource.
 */
#include "textkeys/album_keys.h"

#include "support/text.h"
#include "textkeys/artwork_text_keys.h"

namespace orv::AlbumKeys {

std::vector<std::string> letterNumberRuns(std::string_view text) {
  std::vector<std::string> runs;
  std::string current;
  for (const std::string& character : text::characters(text)) {
    if (text::isLetterOrNumber(text::firstScalar(character))) {
      current += character;
    } else if (!current.empty()) {
      runs.push_back(std::move(current));
      // The move leaves the string in an unspecified state, so it is emptied before the next run.
      current.clear();
    }
  }
  if (!current.empty()) runs.push_back(std::move(current));
  return runs;
}

std::string albumTitleKey(const std::optional<std::string>& title) {
  if (!title) return {};
  return text::join(letterNumberRuns(text::keyFold(*title)), " ");
}

std::string spacelessArtistKey(const std::optional<std::string>& name) {
  std::string key = ArtworkSource::artistFoldKey(name);
  std::erase(key, ' ');
  return key;
}

bool hasCharacterPrefix(std::string_view text, std::string_view prefix) {
  const std::string whole = text::nfc(text);
  const std::string head = text::nfc(prefix);
  if (!std::string_view(whole).starts_with(head)) return false;
  if (whole.size() == head.size() || head.empty()) return true;
  // The prefix must end where a character of the whole text ends.
  std::size_t bytes = 0;
  for (const std::string& character : text::characters(whole)) {
    if (bytes >= head.size()) break;
    bytes += character.size();
  }
  return bytes == head.size();
}

}  // namespace orv::AlbumKeys
