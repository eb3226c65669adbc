#include "textkeys/album_menu_keys.h"

#include "textkeys/album_keys.h"

namespace orv::AlbumMenu {

std::string fold(const std::optional<std::string>& text) {
  return AlbumKeys::albumTitleKey(text);
}

bool readsAlike(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  const std::string folded = fold(a);
  if (folded.empty()) return false;
  // The same text folds the same: no need to fold it twice.
  if (a && b && *a == *b) return true;
  return folded == fold(b);
}

}  // namespace orv::AlbumMenu
