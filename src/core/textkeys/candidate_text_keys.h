#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text keys of candidate selection that compare titles, artists and albums
// from tags, recognition and the music database, and the sort key of partial
// dates. The record rules of CandidateSelection are in matching/.
namespace orv::CandidateSelection {

// The comparison key: the letters and numbers of every script, with case,
// width and diacritics folded (text::keyFold: "Øyen" and "Oyen" agree, "花火"
// stays); every run of other characters between kept ones becomes one blank.
// Absent gives the empty text.
std::string norm(std::string_view text);
std::string norm(const std::optional<std::string>& text);
inline std::string norm(const std::string& text) {
  return norm(std::string_view(text));
}
inline std::string norm(const char* text) {
  return norm(std::string_view(text));
}

// The text without its parts in round and square brackets (brackets included;
// each kind nests on its own). Not trimmed.
std::string stripParentheticals(std::string_view text);

// The song's base title: lower-cased, brackets stripped, cut before the first
// "-", then norm. Absent gives the empty text.
std::string baseTitle(const std::optional<std::string>& title);

// The title that seeds database searches: brackets stripped, a featuring tail
// removed, white space collapsed and trimmed.
std::string searchSeedTitle(std::string_view title);

// What the bracketed parts say, joined by one blank.
std::string parentheticalContents(std::string_view text);

// Orders partial dates ("1999", "1999-07", "1999-07-15"), earliest first; no
// year gives the greatest finite double.
double dateSortKey(const std::optional<std::string>& date);

}  // namespace orv::CandidateSelection
