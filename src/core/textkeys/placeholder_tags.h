#pragma once

#include <optional>
#include <string>

#include "model/tag_set.h"

// The stand-ins that CD rippers and players write when they know nothing of
// a song: "Track 07", "Unknown Artist", "Unknown Album". They name no song,
// artist or album, so a search by name must not ask for them. Compared after
// folding case, diacritics and width, with punctuation read as a blank
// ("[Unknown]", "Unknown_Artist"); only the forms in common use count.
namespace orv::PlaceholderTags {

// "Track 7", "Track 07", "AudioTrack 01", "Unknown Title".
bool isPlaceholderTitle(const std::optional<std::string>& title);
// "Unknown Artist", "Unknown", and the common translations of the first.
bool isPlaceholderArtist(const std::optional<std::string>& artist);
// "Unknown Album", "Unknown", and the common translations of the first.
bool isPlaceholderAlbum(const std::optional<std::string>& album);

// The tags with a placeholder title, artist, album or album artist left
// out; every other field as it is.
TagSet withoutPlaceholders(const TagSet& tags);

}  // namespace orv::PlaceholderTags
