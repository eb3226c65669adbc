#pragma once

#include <optional>
#include <string>

// The folded form by which the match-choice menu and the album rules compare
// album texts. The rest of the menu rules are in matching/album_menu.h.
namespace orv::AlbumMenu {

// Folded for case, diacritics and width with no locale, the runs of letters
// and numbers (any script) joined by one blank: "  Café  del-Mar! " gives
// "cafe del mar". Absent gives the empty text.
std::string fold(const std::optional<std::string>& text);

// The first text folds to something and to what the second folds to. An
// absent first text, or one without letters or numbers, reads alike nothing.
bool readsAlike(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace orv::AlbumMenu
