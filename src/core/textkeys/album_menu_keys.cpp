#include "textkeys/album_menu_keys.h"

#include "textkeys/album_keys.h"

namespace orv::AlbumMenu {

std::string fold(const std::optional<std::string>& text) {
  return AlbumKeys::albumTitleKey(text);
}

bool readsAlike(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  const std::string folded = fold(a);
  return !folded.empty() && folded == fold(b);
}

}  // namespace orv::AlbumMenu
