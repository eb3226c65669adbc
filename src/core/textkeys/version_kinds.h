#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The versions a title names in its brackets ("(Live)", "[Club Mix]",
// "(Versión en Español)") and a recording's note names in words, and the
// label of a mix. A version kind is one of versionWords or a language
// version such as "spanish version".
namespace orv::ShazamPrimaryRules {

inline constexpr std::array<std::string_view, 17> versionWords = {
    "live",     "instrumental", "remix",         "mix",           "acoustic", "demo",
    "reprise",  "skit",         "interlude",     "a cappella",    "acapella", "karaoke",
    "extended", "no vocal",     "without vocal", "backing track", "rehearsal"};

inline constexpr std::array<std::string_view, 8> noteWords = {
    "live", "instrumental", "acoustic", "demo", "a cappella", "acapella", "karaoke", "rehearsal"};

using VersionKinds = std::set<std::string>;

// The kinds named inside the title's brackets, found as substrings ("Remixed"
// names "remix" and "mix"); words outside brackets never count.
VersionKinds versionKinds(const std::optional<std::string>& title);

// The language versions of a lower-case text: a language word followed by a
// version noun ("spanish version", "deutsche fassung") or preceded by a
// preposition ("en español").
VersionKinds languageKinds(std::string_view text);

// The kinds a note names as whole words ("live, 1999-05-02: Paris" names
// "live"; "alive" names nothing).
VersionKinds noteKinds(const std::optional<std::string>& note);

// The comparison key of the first top-level bracket group that names a mix
// ("Song [Radio Edit] (Club Mix)" gives "club mix"); empty when none does.
std::string mixLabel(const std::optional<std::string>& title);

}  // namespace orv::ShazamPrimaryRules
