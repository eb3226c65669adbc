#pragma once

#include <string>
#include <string_view>

// The five scripts that drive the Music application. Every value put into a
// script (a file path, a persistent ID, a manifest path) passes through
// `escaped` and lands inside a string literal, so no value can change what
// the script does. Texts have LF line ends, four-space indentation and no
// line end after the last "end tell".
namespace orv::MusicScripts {

// The value as the body of a string literal: every backslash doubled, then
// every double quote preceded by a backslash; nothing else changes.
std::string escaped(std::string_view value);

// Every file track of the library: "ID<TAB>path<LF>" per track whose file
// location could be read.
std::string libraryIndex();
// Sets the picture of each track named in the artwork manifest; answers the
// number of tracks set, as decimal text.
std::string artwork(std::string_view manifestPath);
// Sets the properties named in the details manifest; answers the ID of every
// applied row followed by LF.
std::string details(std::string_view manifestPath);
// Shows the track of the file (or else of the remembered persistent ID, when
// it is not empty); answers "revealed" or "none".
std::string reveal(std::string_view filePath, std::string_view rememberedID);
// Adds the file and shows the new track; answers "none" or
// "revealed<TAB>ID<TAB>path of the track's file".
std::string addAndReveal(std::string_view filePath);

// The stored texts, with "⟨⟩" where an escaped value goes (for the tests and
// the scripted Music of the tests, which read scripts back).
namespace Templates {
extern const std::string_view libraryIndex;
extern const std::string_view artwork;
extern const std::string_view details;
extern const std::string_view reveal;  // the remembered ID goes in twice
extern const std::string_view addAndReveal;
inline constexpr std::string_view slot = "⟨⟩";
}  // namespace Templates

}  // namespace orv::MusicScripts
