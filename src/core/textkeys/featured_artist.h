#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

// Featured artists: a credit "Artist feat. Guest" split into the main artist
// and the guests, and the guests moved into the title as " (feat. Guest)".
namespace orv::FeaturedArtist {

// "feat", "ft", "featuring".
const std::set<std::string>& markers();
// The eight characters ".,()[]{}" stripped from both ends of a word before it
// is compared with the markers.
inline constexpr std::string_view punct = ".,()[]{}";

struct Split {
  std::string main;
  std::string guests;
  friend bool operator==(const Split&, const Split&) = default;
};

// True when the word, lower-cased and stripped of `punct` at both ends, is a
// marker ("feat.", "(feat.", "[ft" and "Featuring" are; "feat.:" is not).
bool isMarkerWord(std::string_view word);

// The credit split at its first marker word, or none when it names no
// featured artist (or nothing stands before or after the marker).
std::optional<Split> split(std::string_view credit);

bool titleNamesFeaturing(std::string_view title);

struct TitleAndArtist {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  friend bool operator==(const TitleAndArtist&, const TitleAndArtist&) = default;
};

// The title with the credit's guests added as " (feat. Guests)" (unless the
// title names a featuring already) and the credit cut to its main artist; an
// absent title leaves the credit whole. Both come back trimmed, blank as absent.
TitleAndArtist appleStyle(const std::optional<std::string>& title,
                          const std::optional<std::string>& artistCredit);

}  // namespace orv::FeaturedArtist
