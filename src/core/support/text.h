#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text rules over UTF-8 strings, backed by ICU. "Characters" are user-perceived
// characters (extended grapheme clusters); invalid UTF-8 is read with U+FFFD
// in place of each bad sequence.
namespace orv::text {

// True for the Unicode white-space-and-line-break class.
bool isWhitespaceOrNewline(char32_t c);
// True for the space separators (general category Zs) and the tab: blanks,
// not line breaks.
bool isBlank(char32_t c);
// Removes white space and line breaks from both ends.
std::string trim(std::string_view s);
// Removes blanks (isBlank) from both ends; line breaks stay.
std::string trimBlanks(std::string_view s);
// trim(), with an empty result read as absent.
std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& s);

// User-perceived characters, in order.
std::vector<std::string> characters(std::string_view s);
std::size_t characterCount(std::string_view s);

// Code points (Unicode scalars).
std::u32string toUtf32(std::string_view s);
std::string fromUtf32(std::u32string_view s);
std::string fromCodePoint(char32_t c);

// Unicode canonical equivalence (compares the NFC forms).
bool canonicallyEqual(std::string_view a, std::string_view b);
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);

struct FoldOptions {
  bool caseInsensitive = false;
  bool diacriticInsensitive = false;
  bool widthInsensitive = false;
};
// Folding with no locale: NFD, nonspacing marks dropped (diacritics), full case
// fold (case), fullwidth and halfwidth forms mapped to their plain forms (width).
std::string fold(std::string_view s, FoldOptions options);
// The common "case, diacritics and width" folding.
std::string foldAll(std::string_view s);
// The folding of comparison keys: foldAll, except that the kana voiced sound
// marks stay (they make other letters, か and が), and the Latin letters
// without a decomposition become the plain letters people type for them
// (ø o, ł l, đ and ð d, ħ h, ŧ t, dotless ı i, æ ae, œ oe, þ th; ß is ss by
// the case fold). Every other letter of every script stays as it is.
std::string keyFold(std::string_view s);

// Root-locale case mapping.
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);

// Character properties of a code point.
bool hasNumericProperty(char32_t c);  // any Numeric_Type other than None
bool isLetter(char32_t c);            // general category L*
bool isNumber(char32_t c);            // general category N*
bool isLetterOrNumber(char32_t c);    // L* or N*
bool isAlphanumeric(char32_t c);      // L*, M* or N*
bool isAsciiDigit(char32_t c);
bool isPunctuation(char32_t c);  // general category P*
// The first code point of a character (or of a text), 0 for an empty text.
char32_t firstScalar(std::string_view s);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
bool contains(std::string_view s, std::string_view part);
// Plain, case-sensitive replacement of every occurrence.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
// Splits at every occurrence of `separator` (empty pieces kept).
std::vector<std::string> split(std::string_view s, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
// The pieces between runs of white space and line breaks, empty pieces dropped.
std::vector<std::string> whitespaceSeparated(std::string_view s);

}  // namespace orv::text
