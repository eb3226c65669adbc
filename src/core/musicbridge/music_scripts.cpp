/*
 * Holds the AppleScript templates for Music and builds runnable scripts from them. The builders
 * pass their values to assembled, which puts them into the template's slots in order, each first
 * run through escaped to fit a string literal. The artwork and details scripts take just a
 * manifest path and read their jobs from that file, while reveal and addAndReveal carry their
 * values in the script text.
 */
#include "musicbridge/music_scripts.h"

#include <initializer_list>
#include <stdexcept>

namespace orv::MusicScripts {
namespace Templates {

// Answers one line per track: persistent ID, tab, path. A track whose location cannot be turned
// into a path fails inside the try, adds nothing and lets the loop go on.
const std::string_view libraryIndex = R"script(tell application "Music"
    set outText to ""
    repeat with t in (file tracks of library playlist 1)
        try
            set loc to location of t
            set outText to outText & (persistent ID of t) & tab & (POSIX path of loc) & linefeed
        end try
    end repeat
    return outText
end tell)script";

// A row is split at its first tab; without one, offset gives 0 and the row is skipped. Each row
// has its own try, and n grows after the picture is set, so an absent track or unreadable image
// neither ends the run nor counts.
const std::string_view artwork = R"script(tell application "Music"
    set manifestText to (read (POSIX file "⟨⟩") as «class utf8»)
    set n to 0
    repeat with row in (paragraphs of manifestText)
        set rowT to (row as text)
        if rowT is not "" then
            set tabPos to (offset of tab in rowT)
            if tabPos > 0 then
                set pid to (text 1 thru (tabPos - 1) of rowT)
                set artpath to (text (tabPos + 1) thru -1 of rowT)
                try
                    set t to (first file track of library playlist 1 whose persistent ID is pid)
                    set imgData to (read (POSIX file artpath) as picture)
                    set data of artwork 1 of t to imgData
                    set n to n + 1
                end try
            end if
        end if
    end repeat
    return (n as text)
end tell)script";

// t and lastPid keep the last lookup, so adjacent rows with one ID cost one search; after a failed
// search t stays missing value and the ID's following rows are passed over. The length test
// handles a clearing value: for "artist" plus a tab, p2 and the length are both 7, so v stays ""
// and no range past the end is read. An ID is listed once per property set, so it can repeat in
// the answer.
const std::string_view details = R"script(tell application "Music"
    set manifestText to (read (POSIX file "⟨⟩") as «class utf8»)
    set doneText to ""
    set lastPid to ""
    set t to missing value
    repeat with row in (paragraphs of manifestText)
        set rowT to (row as text)
        set p1 to (offset of tab in rowT)
        if p1 > 1 then
            set pid to (text 1 thru (p1 - 1) of rowT)
            set tail1 to (text (p1 + 1) thru -1 of rowT)
            set p2 to (offset of tab in tail1)
            if pid is not lastPid then
                set lastPid to pid
                set t to missing value
                try
                    set t to (first file track of library playlist 1 whose persistent ID is pid)
                end try
            end if
            if p2 > 1 and t is not missing value then
                set f to (text 1 thru (p2 - 1) of tail1)
                set v to ""
                if p2 < (length of tail1) then set v to (text (p2 + 1) thru -1 of tail1)
                try
                    if f is "name" then
                        set name of t to v
                    else if f is "artist" then
                        set artist of t to v
                    else if f is "album" then
                        set album of t to v
                    else if f is "album artist" then
                        set album artist of t to v
                    else if f is "composer" then
                        set composer of t to v
                    else if f is "genre" then
                        set genre of t to v
                    else if f is "year" then
                        set year of t to (v as integer)
                    else if f is "track number" then
                        set track number of t to (v as integer)
                    else if f is "track count" then
                        set track count of t to (v as integer)
                    else if f is "disc number" then
                        set disc number of t to (v as integer)
                    else if f is "disc count" then
                        set disc count of t to (v as integer)
                    else if f is "compilation" then
                        set compilation of t to (v is "1")
                    end if
                    set doneText to doneText & pid & linefeed
                end try
            end if
        end if
    end repeat
    return doneText
end tell)script";

// The alias is made before Music is addressed, and fails for a file that does not exist. The
// location is searched first; the remembered ID, which fills the second and third slots, is tried
// when that finds nothing and the ID is not empty.
const std::string_view reveal = R"script(set f to (POSIX file "⟨⟩") as alias
tell application "Music"
    set hits to (every file track of library playlist 1 whose location is f)
    if hits is {} and "⟨⟩" is not "" then set hits to (every file track of library playlist 1 whose persistent ID is "⟨⟩")
    if hits is {} then return "none"
    reveal (item 1 of hits)
    activate
    return "revealed"
end tell)script";

// Both a missing value and error -2753 from the add answer "none"; another error there ends the
// script. The location is read in a try of its own, so a track without one still answers
// "revealed" and its ID, with an empty last part.
const std::string_view addAndReveal = R"script(set f to (POSIX file "⟨⟩") as alias
tell application "Music"
    try
        set t to (add f to library playlist 1)
        if t is missing value then return "none"
    on error number -2753
        return "none"
    end try
    reveal t
    activate
    set p to ""
    try
        set loc to location of t
        set p to POSIX path of loc
    end try
    return "revealed" & tab & (persistent ID of t) & tab & p
end tell)script";

}  // namespace Templates

namespace {

// The template with each slot, in order, replaced by the next value escaped.
// Values are never searched for slots: what a value holds stays inside its
// string literal.
std::string assembled(std::string_view stored, std::initializer_list<std::string_view> values) {
  std::string script;
  script.reserve(stored.size() + 64);
  auto value = values.begin();
  std::size_t from = 0;
  for (std::size_t at = stored.find(Templates::slot); at != std::string_view::npos;
       at = stored.find(Templates::slot, from)) {
    // Values and slots must match in number; a mismatch throws here or after the loop, so no
    // half-filled script is returned.
    if (value == values.end()) throw std::logic_error("a script slot has no value");
    script.append(stored.substr(from, at - from));
    script.append(escaped(*value++));
    from = at + Templates::slot.size();
  }
  if (value != values.end()) throw std::logic_error("a script value has no slot");
  // Adds the text after the last slot, or the whole template when it has none, as with
  // libraryIndex.
  script.append(stored.substr(from));
  return script;
}

}  // namespace

std::string escaped(std::string_view value) {
  std::string doubled;
  doubled.reserve(value.size() + 8);
  // Backslashes go first: a"b becomes a\"b. In the other order the backslash added for the quote
  // would itself be doubled, giving a\\"b, where the quote ends the literal. Going byte by byte
  // suits UTF-8, since no multi-byte character contains either byte.
  for (const char c : value) {
    if (c == '\\') doubled.push_back('\\');
    doubled.push_back(c);
  }
  std::string quoted;
  quoted.reserve(doubled.size() + 8);
  for (const char c : doubled) {
    if (c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted;
}

std::string libraryIndex() {
  return assembled(Templates::libraryIndex, {});
}

std::string artwork(std::string_view manifestPath) {
  return assembled(Templates::artwork, {manifestPath});
}

std::string details(std::string_view manifestPath) {
  return assembled(Templates::details, {manifestPath});
}

std::string reveal(std::string_view filePath, std::string_view rememberedID) {
  return assembled(Templates::reveal, {filePath, rememberedID, rememberedID});
}

std::string addAndReveal(std::string_view filePath) {
  return assembled(Templates::addAndReveal, {filePath});
}

}  // namespace orv::MusicScripts
