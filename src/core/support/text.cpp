/*
 * Unicode text helpers over UTF-8 strings. Trimming and code point conversion decode the bytes
 * directly, while normalising, folding and case changes go through ICU's UTF-16 strings and back.
 * Splitting into characters and folding first try a plain ASCII path that needs no ICU and must
 * give the same answer as the full one. Invalid UTF-8 does not raise an error: conversions turn it
 * into U+FFFD, and trimming stops at it. The only state kept between calls is one character
 * iterator per thread.
 */
#include "support/text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>
#include <mutex>

namespace orv::text {
namespace {

// ICU counts in int32, so a text has to stay below 2 GiB.
icu::UnicodeString toIcu(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

const icu::Normalizer2& nfcNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  // The normalizer is a shared instance owned by ICU and must not be deleted.
  return *icu::Normalizer2::getNFCInstance(status);
}

const icu::Normalizer2& nfdNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  return *icu::Normalizer2::getNFDInstance(status);
}

// Fullwidth ASCII variants and the ideographic space map to ASCII; halfwidth
// katakana and hangul map to their usual forms through NFKC of that one character.
char32_t widthFolded(char32_t c) {
  // Fullwidth "Ａ" is U+FF21: 0xFF21 - 0xFF01 + 0x21 = 0x41, the plain "A".
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFF01 + 0x21;
  if (c == 0x3000) return 0x20;
  return c;
}

bool isHalfwidthForm(char32_t c) {
  // The range also takes in fullwidth signs such as "￥" (U+FFE5), which NFKC turns into "¥".
  return c >= 0xFF61 && c <= 0xFFEE;
}

}  // namespace

bool isWhitespaceOrNewline(char32_t c) {
  // Counts no-break spaces as well, so trim removes them too.
  return u_isUWhiteSpace(static_cast<UChar32>(c)) || c == 0x85 || (c >= 0x0A && c <= 0x0D);
}

std::u32string toUtf32(std::string_view s) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is always enough room.
  out.reserve(s.size());
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string fromCodePoint(char32_t c) {
  char buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, 4, static_cast<UChar32>(c), error);
  // Surrogates and values above U+10FFFF have no UTF-8 form; they become U+FFFD.
  if (error) return "\xEF\xBF\xBD";
  return std::string(buf, static_cast<std::size_t>(len));
}

std::string fromUtf32(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) out += fromCodePoint(c);
  return out;
}

namespace {

// `s` without the code points at either end for which `strip` holds; the
// inside is kept byte for byte.
template <typename Strip>
std::string trimmed(std::string_view s, Strip strip) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  int32_t start = 0;
  while (start < n) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(p, next, n, c);
    // A malformed byte counts as content and ends the trimming, so damaged text is kept.
    if (c < 0 || !strip(static_cast<char32_t>(c))) break;
    start = next;
  }
  int32_t end = n;
  while (end > start) {
    int32_t prev = end;
    UChar32 c;
    // Reading back is bounded by `start`, so the two ends cannot cross. For " é " (4 bytes)
    // `start` stops at 1 and `end` at 3, leaving the two bytes of "é"; a text of spaces alone
    // leaves both at the end and gives an empty result.
    U8_PREV(p, start, prev, c);
    if (c < 0 || !strip(static_cast<char32_t>(c))) break;
    end = prev;
  }
  return std::string(
      s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

}  // namespace

bool isBlank(char32_t c) {
  // Line breaks are not space separators, so trimBlanks keeps them where trim does not.
  return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string trim(std::string_view s) {
  return trimmed(s, isWhitespaceOrNewline);
}

std::string trimBlanks(std::string_view s) {
  return trimmed(s, isBlank);
}

std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  std::string t = trim(*s);
  if (t.empty()) return std::nullopt;
  return t;
}

namespace {

bool isAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// One character iterator per thread, made once: making one loads and builds
// ICU's rules, which costs far more than walking a short text.
icu::BreakIterator* characterIterator() {
  // An iterator carries its text and position, so threads cannot share one.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The initializer runs once per thread, so after a failure the iterator stays null there and
    // callers take their fallback.
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return iterator.get();
}

}  // namespace

std::vector<std::string> characters(std::string_view s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  if (isAscii(s)) {
    // Every ASCII character stands alone, except that CR LF is one.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      // "a\r\nb" gives "a", "\r\n" and "b"; the step below skips the LF already taken.
      const std::size_t length = s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
      out.emplace_back(s.substr(i, length));
      i += length - 1;
    }
    return out;
  }
  icu::BreakIterator* it = characterIterator();
  icu::UnicodeString u = toIcu(s);
  if (!it) {
    // Without an iterator each code point stands alone, so a letter and its combining accent come
    // out as two pieces.
    for (char32_t c : toUtf32(s)) out.push_back(fromCodePoint(c));
    return out;
  }
  // The iterator reads `u` in place, so `u` must live until the loop ends. The next call sets its
  // own text before reading.
  it->setText(u);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    // Boundaries are UTF-16 offsets and do not fit the bytes of `s`, so the pieces are cut from
    // `u`.
    out.push_back(toUtf8(u.tempSubStringBetween(start, end)));
  }
  return out;
}

// Counts what characters() would return without building the pieces. All three paths mirror that
// function, so a change in one belongs in the other.
std::size_t characterCount(std::string_view s) {
  if (s.empty()) return 0;
  if (isAscii(s)) {
    // Starts from the byte count and takes one off for each CR LF: "a\r\nb" is 4 - 1 = 3.
    std::size_t count = s.size();
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      if (s[i] == '\r' && s[i + 1] == '\n') --count;
    }
    return count;
  }
  icu::BreakIterator* it = characterIterator();
  if (!it) return toUtf32(s).size();
  icu::UnicodeString u = toIcu(s);
  it->setText(u);
  std::size_t count = 0;
  // The first boundary is the start of the text and is not counted; each later one closes a
  // character.
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string nfc(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = nfcNormalizer().normalize(toIcu(s), status);
  return U_FAILURE(status) ? std::string(s) : toUtf8(out);
}

std::string nfd(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = nfdNormalizer().normalize(toIcu(s), status);
  return U_FAILURE(status) ? std::string(s) : toUtf8(out);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // "é" as U+00E9 and as "e" with U+0301 differ in bytes, but both compose to U+00E9.
  return nfc(a) == nfc(b);
}

namespace {

// The kana voiced and semi-voiced sound marks: they make other letters (か and
// が are two letters), not accents.
bool isKanaSoundMark(UChar32 c) {
  return c == 0x3099 || c == 0x309A;
}

// Latin letters without a decomposition, written with the plain letters a
// reader without them would type. Capitals are case-folded before this.
const char* plainLetters(UChar32 c) {
  switch (c) {
    case 0x00F8:  // ø
      return "o";
    case 0x0142:  // ł
      return "l";
    case 0x0111:  // đ
    case 0x00F0:  // ð
      return "d";
    case 0x0127:  // ħ
      return "h";
    case 0x0167:  // ŧ
      return "t";
    case 0x0131:  // dotless ı
      return "i";
    case 0x00E6:  // æ
      return "ae";
    case 0x0153:  // œ
      return "oe";
    case 0x00FE:  // þ
      return "th";
    default:
      // Null tells folded() to keep the character as it is.
      return nullptr;
  }
}

// Every folding leaves ASCII text as it is, except that the case fold lowers
// its capitals: most tags are ASCII, and ICU is not needed for them.
std::optional<std::string> asciiFolded(std::string_view s, bool caseInsensitive) {
  if (!isAscii(s)) return std::nullopt;
  std::string out(s);
  if (caseInsensitive) {
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// The steps depend on their order: accents are split off and dropped, case is folded, plain
// letters are substituted, widths are mapped, and what is left is composed again. `forKeys` adds
// the letter table and spares the kana sound marks.
icu::UnicodeString folded(std::string_view s, FoldOptions options, bool forKeys) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u = toIcu(s);
  if (options.diacriticInsensitive) {
    // Decomposing turns "É" into "E" and U+0301, so the accent can be dropped as a character of
    // its own.
    u = nfdNormalizer().normalize(u, status);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < u.length();) {
      UChar32 c = u.char32At(i);
      // Without `forKeys` "が" loses its mark and equals "か"; with it the two stay apart.
      if (u_charType(c) != U_NON_SPACING_MARK || (forKeys && isKanaSoundMark(c))) kept.append(c);
      i += U16_LENGTH(c);
    }
    u = kept;
  }
  // Folding can lengthen the text: "ß" becomes "ss". It has to precede the letter table, which
  // lists small letters only: "Ø" becomes "ø" here and "o" below.
  if (options.caseInsensitive) u.foldCase(U_FOLD_CASE_DEFAULT);
  if (forKeys) {
    icu::UnicodeString plain;
    for (int32_t i = 0; i < u.length();) {
      UChar32 c = u.char32At(i);
      i += U16_LENGTH(c);
      if (const char* letters = plainLetters(c)) {
        plain.append(icu::UnicodeString(letters, -1, icu::UnicodeString::kInvariant));
      } else {
        plain.append(c);
      }
    }
    u = plain;
  }
  if (options.widthInsensitive) {
    icu::UnicodeString mapped;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    for (int32_t i = 0; i < u.length();) {
      UChar32 c = u.char32At(i);
      i += U16_LENGTH(c);
      char32_t w = widthFolded(static_cast<char32_t>(c));
      if (isHalfwidthForm(w) && nfkc != nullptr && U_SUCCESS(status)) {
        icu::UnicodeString one(static_cast<UChar32>(w));
        UErrorCode s2 = U_ZERO_ERROR;
        // One character at a time, so NFKC does not touch compatibility characters elsewhere in
        // the text. Halfwidth "ｶ" (U+FF76) becomes "カ".
        icu::UnicodeString n = nfkc->normalize(one, s2);
        mapped.append(U_SUCCESS(s2) ? n : one);
      } else {
        mapped.append(static_cast<UChar32>(w));
      }
    }
    u = mapped;
  }
  if (options.diacriticInsensitive) {
    // Recompose what is left so that equal folds are equal byte strings.
    UErrorCode s3 = U_ZERO_ERROR;
    // Also rejoins Hangul syllables that the decomposition split. For keys, halfwidth "ｶﾞ" has
    // become "カ" and U+3099 by now and composes to "ガ", the same key as the ordinary letter.
    icu::UnicodeString composed = nfcNormalizer().normalize(u, s3);
    if (U_SUCCESS(s3)) u = composed;
  }
  return u;
}

}  // namespace

std::string fold(std::string_view s, FoldOptions options) {
  // An empty text counts as ASCII and comes back empty from here.
  if (auto ascii = asciiFolded(s, options.caseInsensitive)) return std::move(*ascii);
  return toUtf8(folded(s, options, false));
}

std::string foldAll(std::string_view s) {
  return fold(s, {.caseInsensitive = true, .diacriticInsensitive = true, .widthInsensitive = true});
}

// Goes further than foldAll with Latin letters, so "ø" equals "o" and "æ" equals "ae", but stops
// short with kana, where "が" and "か" remain different.
std::string keyFold(std::string_view s) {
  if (auto ascii = asciiFolded(s, true)) return std::move(*ascii);
  return toUtf8(folded(
      s, {.caseInsensitive = true, .diacriticInsensitive = true, .widthInsensitive = true}, true));
}

std::string lowercased(std::string_view s) {
  icu::UnicodeString u = toIcu(s);
  // The root locale keeps the result the same for all users; Turkish rules would lower "I" to a
  // dotless "ı".
  u.toLower(icu::Locale::getRoot());
  return toUtf8(u);
}

std::string uppercased(std::string_view s) {
  icu::UnicodeString u = toIcu(s);
  // The result can be longer than the input: "ß" becomes "SS".
  u.toUpper(icu::Locale::getRoot());
  return toUtf8(u);
}

bool hasNumericProperty(char32_t c) {
  // Wider than isNumber: "五" has a numeric value and passes here, yet its category is a letter.
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetter(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}
bool isNumber(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}
bool isLetterOrNumber(char32_t c) {
  return isLetter(c) || isNumber(c);
}
bool isAlphanumeric(char32_t c) {
  // Marks count too, so a combining accent does not break up a word, as it would with
  // isLetterOrNumber.
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}
bool isAsciiDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool isPunctuation(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

char32_t firstScalar(std::string_view s) {
  // Zero means empty, but a text that starts with a NUL character gives the same answer.
  if (s.empty()) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(p, i, static_cast<int32_t>(s.size()), c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.starts_with(prefix);
}
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.ends_with(suffix);
}
bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty `from` would be found at every position without moving `pos`, and the loop would not
  // end.
  if (from.empty()) return std::string(s);
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    // The search resumes behind the hit and does not look at inserted text: replacing "aa" by "b"
    // in "aaa" gives "ba".
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::vector<std::string> split(std::string_view s, std::string_view separator) {
  std::vector<std::string> out;
  if (separator.empty()) {
    out.emplace_back(s);
    return out;
  }
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = s.find(separator, pos);
    if (hit == std::string_view::npos) break;
    out.emplace_back(s.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  // The rest is added even when empty, so n separators give n + 1 pieces: "a,,b" yields "a", ""
  // and "b", and an empty text yields one empty piece.
  out.emplace_back(s.substr(pos));
  return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The separator goes before every part but the first, so joining the pieces of a split with
    // its separator restores the text.
    if (i) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

std::vector<std::string> whitespaceSeparated(std::string_view s) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char32_t c : toUtf32(s)) {
    if (isWhitespaceOrNewline(c)) {
      // Pieces are stored only when not empty, so runs of whitespace and whitespace at the ends
      // add nothing.
      if (!piece.empty()) pieces.push_back(std::move(piece));
      // A moved-from string has unspecified content, so it is cleared before the next piece
      // begins.
      piece.clear();
    } else {
      piece += fromCodePoint(c);
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

}  // namespace orv::text
