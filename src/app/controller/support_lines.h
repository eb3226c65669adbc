#pragma once

#include <string>
#include <string_view>
#include <vector>

// The problem lines a session remembers for support messages.
namespace orv::SupportLines {

// The text with the home folder (one trailing "/" removed) shown as "~"
// wherever it is followed by "/", the end of the text, or a character that
// cannot continue a folder name (anything but a letter, a digit, ".", "_" and
// "-"); the text unchanged for an empty home.
std::string hidingHome(std::string_view text, std::string_view home);

// The list with the trimmed line appended and cut to its last 8 lines; the
// list unchanged when the trimmed line is empty or equals the last line
// (canonically equivalent texts are equal).
std::vector<std::string> remembering(std::string_view line, std::vector<std::string> lines);

inline constexpr std::size_t rememberedLines = 8;

}  // namespace orv::SupportLines
