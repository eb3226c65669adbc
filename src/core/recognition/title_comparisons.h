#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "recognition/shazam_hint.h"
#include "textkeys/title_words.h"

// How the recognition rules decide that two titles name the same song: title
// keys with small numbers spelled out, censored words restored from the other
// title, numbered sequels told apart. A missing or blank title gives an empty
// key and matches nothing.
namespace orv::ShazamPrimaryRules {

// "part", "vol", "volume", "chapter", "book": a Roman numeral after one of
// these is a number.
inline constexpr std::array<std::string_view, 5> partWords = {"part", "vol", "volume", "chapter",
                                                              "book"};

// The title with words hidden behind "*" restored from the other title
// ("L*ve Me" using "Love Me" gives "love Me"). Absent for an absent title.
std::optional<std::string> uncensored(const std::optional<std::string>& title,
                                      const std::optional<std::string>& other);

// The value of a lower-case Roman numeral from 1 to 39 in its canonical form
// ("iv" is 4; "iiii" and "vx" are none).
std::optional<std::int64_t> romanNumeral(std::string_view text);

// The base title in ASCII words with "&" read as "and", "pt" as "part", "u"
// as "you", 0 to 20 as number words and a Roman numeral after a part word as a
// number word: "Part II" gives "part two".
std::string titleKey(const std::optional<std::string>& title);

// One key is the other with one more word that numbers it from two on ("song"
// and "song two" or "song ii").
bool isSequel(std::string_view a, std::string_view b);

// The title keys are equal or one holds the other, and they are no sequels
// ("Love" and "Glove" are the same title).
bool sameTitle(const std::optional<std::string>& a, const std::optional<std::string>& b);

// The strict form: the word lists (hyphens between letters also separating)
// are equal, or the shorter list of at least two words runs inside the longer.
bool sameWholeTitle(const std::optional<std::string>& a, const std::optional<std::string>& b);

// The title to search the music database for a hint: without brackets and a
// featuring tail, or the trimmed title when nothing else is left.
std::optional<std::string> searchTitle(const ShazamHint& hint);

}  // namespace orv::ShazamPrimaryRules
