#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

// The keys that find rows in the catalogue, and the names of the files that
// hold them. An artist name becomes one or two artist keys, a song title one
// title key; the low 16 bits of a key's CRC-32 name its file. Whatever
// produces a catalogue must form keys with these same functions: a row is
// found only when its stored key equals the key computed here, byte for byte.
//
// Keys hold only lower-case ASCII letters, ASCII digits and single spaces,
// with no space at either end. Every function is pure and thread-safe; the
// patterns are compiled once, on first use.
namespace orv::LookupKeys {

// The common folding: compatibility decomposition, combining marks dropped,
// full lower case, "&" as " and ", U+2019 as "'".
std::string fold(std::string_view text);

// The key of the whole name: trimmed, a trailing "(2)" and a leading "the"
// removed, folded and squeezed to letters, digits and single spaces. Empty
// when nothing of a to z or 0 to 9 is left.
std::string fullNameKey(std::string_view name);

// The full-name key and the key of the lead artist (the name cut before
// "feat.", "&", "and", "x", "vs.", "with" or a comma); empty keys dropped, so
// none, one or two keys.
std::set<std::string> artistKeys(std::string_view name);

// The title without bracketed parts, without what follows " - " and without a
// featuring tail, folded and squeezed. May be empty.
std::string titleKey(std::string_view title);

// The standard CRC-32 (IEEE 802.3, gzip, xz) of the text's UTF-8 bytes.
std::uint32_t crc32(std::string_view text);

// "a/" + 4 lower-case hex digits of the low 16 bits of the key's CRC-32.
std::string artistFile(std::string_view artistKey);
// "t/" + 4 hex digits of the title key's CRC-32.
std::string titleIndexFile(std::string_view titleKey);
// "g/" + 4 hex digits of the group's CRC-32.
std::string albumFile(std::string_view group);
// The artist file's name + "-" + the part number in lower-case hex, at least
// two digits; a negative index counts as 0.
std::string artistPartFile(std::string_view artistKey, std::int64_t index);
// The part file that holds the title: the title key's CRC-32 modulo the part
// count (a count below 1 counts as 1).
std::string artistPartFile(std::string_view artistKey, std::string_view titleKey,
                           std::int64_t parts);

}  // namespace orv::LookupKeys
