// The ripper's placeholders that name no song, artist or album, and the real
// names that only look like them.

#include "textkeys/placeholder_tags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv {
namespace {

// The same text can be a placeholder in one field and a real name in another, so each row says
// which field it is for.
TEST(PlaceholderTags, WhatCountsAsAPlaceholder) {
  enum Field { title, artist, album };
  struct Case {
    Field field;
    std::optional<std::string> text;
    bool placeholder;
  };
  // The whole text has to match: "Track 7" is a placeholder, but "Track 7 of 21", "Back on Track
  // 2" and "Track" without a number are not. "Unknown" alone counts for an artist or album but not
  // for a title, and "Track 07" doesn't count for an album.
  const Case cases[] = {
      {title, "Track 07", true},
      {title, "Track 7", true},
      {title, "track07", true},
      {title, " TRACK 12 ", true},
      {title, "AudioTrack 01", true},
      {title, "Audio Track 3", true},
      {title, "Unknown Title", true},
      {title, "Track 7 of 21", false},
      {title, "Track", false},
      {title, "Back on Track 2", false},
      {title, "Untitled", false},
      {title, "Unknown", false},
      {title, std::nullopt, false},
      {title, "", false},
      {artist, "Unknown Artist", true},
      {artist, "unknown", true},
      {artist, "[Unknown]", true},
      {artist, "<Unknown Artist>", true},
      {artist, "Unknown_Artist", true},
      {artist, "Unbekannter Interpret", true},
      {artist, "Artiste inconnu", true},
      {artist, "Artista desconocido", true},
      {artist, "Unknown Mortal Orchestra", false},
      {artist, "The Unknown Artists", false},
      {artist, "Various Artists", false},
      {album, "Unknown Album", true},
      {album, "unknown", true},
      {album, "Unbekanntes Album", true},
      {album, "Album inconnu", true},
      {album, "Álbum desconocido", true},
      {album, "Unknown Pleasures", false},
      {album, "Track 07", false},
  };
  for (const Case& c : cases) {
    const bool found = c.field == title    ? PlaceholderTags::isPlaceholderTitle(c.text)
                       : c.field == artist ? PlaceholderTags::isPlaceholderArtist(c.text)
                                           : PlaceholderTags::isPlaceholderAlbum(c.text);
    // The field prints as its number in a failure: 0 for title, 1 for artist, 2 for album.
    EXPECT_EQ(found, c.placeholder) << c.field << ": " << c.text.value_or("(none)");
  }
}

// Placeholder fields end up unset, not blank, and the comparison of whole tag sets shows that the
// track number and genre are left as they were.
TEST(PlaceholderTags, OnlyPlaceholdersAreLeftOut) {
  TagSet ripped;
  ripped.title = "Track 07";
  ripped.artist = "Unknown Artist";
  ripped.album = "Unknown Album";
  ripped.albumArtist = "Unknown Artist";
  ripped.trackNumber = 7;
  ripped.genre = "Rock";
  TagSet expected;
  expected.trackNumber = 7;
  expected.genre = "Rock";
  EXPECT_EQ(PlaceholderTags::withoutPlaceholders(ripped), expected);

  // Each field is judged by itself: the artist and album artist are still placeholders here and
  // go, while the real title and album beside them stay.
  TagSet named = ripped;
  named.title = "Night Ferry";
  named.album = "Harbour Lights";
  expected.title = "Night Ferry";
  expected.album = "Harbour Lights";
  EXPECT_EQ(PlaceholderTags::withoutPlaceholders(named), expected);
}

}  // namespace
}  // namespace orv
