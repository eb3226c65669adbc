#pragma once

#include <string>
#include <string_view>
#include <vector>

// The style MusicBrainz uses for titles: small words in lower case inside a
// title, typographic apostrophes, the Unicode hyphen between letters and the
// ellipsis character; and the reverse view, plain lower-case word tokens, so
// that a styled and an unstyled title compare word by word.
namespace orv::MusicBrainzStyle {

std::string styled(std::string_view title);

std::vector<std::string> words(std::string_view title);

}  // namespace orv::MusicBrainzStyle
