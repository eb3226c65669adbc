#include "catalogue/lookup_keys.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

#include "support/regex.h"
#include "support/text.h"

namespace orv::LookupKeys {
namespace {

// The fixed patterns, each written so that the search never starts inside a
// run of white space (the look-behind: a match found from inside one is also
// found from its start, which comes first) and never gives back white space
// that what follows cannot match (the possessive quantifiers): the same
// matches as the plain forms in the comments, found in linear time.

// \s*[\(\[][^\)\]]*[\)\]]
const Regex& paren() {
  static const Regex r(R"((?<!\s)\s*+[\(\[][^\)\]]*+[\)\]])");
  return r;
}

// \s+(feat\.?|ft\.?|featuring|with)\s, followed by .*$
const Regex& feat() {
  static const Regex r(R"((?<!\s)\s++(feat\.?|ft\.?|featuring|with)\s)");
  return r;
}

// \s+(feat\.?|ft\.?|featuring|with|&|and|x|vs\.?)\s+|,\s*
const Regex& separator() {
  static const Regex r(R"((?<!\s)\s++(feat\.?|ft\.?|featuring|with|&|and|x|vs\.?)\s+|,\s*)");
  return r;
}

// \s*\(\d+\)$
const Regex& number() {
  static const Regex r(R"((?<!\s)\s*+\(\d++\)$)");
  return r;
}

const Regex& leadingThe() {
  static const Regex r(R"(^the\s+)");
  return r;
}

// Only space, ASCII digits and lower-case ASCII letters, single-spaced.
std::string squeezed(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (char c : text) {
    const bool kept = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    if (c == ' ') {
      pendingSpace = !out.empty();
    } else if (kept) {
      if (pendingSpace) out += ' ';
      pendingSpace = false;
      out += c;
    }
  }
  return out;
}

std::string hex(std::uint32_t value, int minimumDigits) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(out.size()) < minimumDigits) out.insert(out.begin(), '0');
  return out;
}

// paren() removed. Nothing past the last closing bracket can be part of a
// match, and left out, an opening bracket there is not read to the end of the
// text in vain, once for every such bracket.
std::string withoutBrackets(std::string_view text) {
  const std::size_t last = text.find_last_of(")]");
  if (last == std::string_view::npos) return std::string(text);
  return paren().replaceAll(text.substr(0, last + 1), "") + std::string(text.substr(last + 1));
}

// feat() removed with everything after it to the end of the text.
std::string withoutFeaturingTail(const std::string& text) {
  const auto tail = feat().firstMatchRunningToEnd(text);
  if (!tail) return text;
  return text.substr(0, tail->position()) + text.substr(tail->position() + tail->length());
}

std::string fileName(std::string_view folder, std::string_view key) {
  return std::string(folder) + "/" + hex(crc32(key) & 0xFFFF, 4);
}

}  // namespace

std::string fold(std::string_view input) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU has no NFKD normaliser");
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
  const icu::UnicodeString decomposed = nfkd->normalize(source, status);
  if (U_FAILURE(status)) throw std::runtime_error("NFKD normalisation failed");
  icu::UnicodeString bare;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_getCombiningClass(c) == 0) bare.append(c);
    i += U16_LENGTH(c);
  }
  bare.toLower(icu::Locale::getRoot());
  std::string out;
  bare.toUTF8String(out);
  out = text::replaceAll(out, "&", " and ");
  return text::replaceAll(out, "\u2019", "'");
}

std::string fullNameKey(std::string_view name) {
  std::string key = number().replaceAll(text::trim(name), "");
  key = leadingThe().replaceAll(fold(key), "");
  return squeezed(key);
}

std::set<std::string> artistKeys(std::string_view name) {
  std::set<std::string> keys;
  if (std::string full = fullNameKey(name); !full.empty()) keys.insert(std::move(full));

  std::string lead = fold(number().replaceAll(name, ""));
  if (auto cut = separator().firstMatch(lead)) lead.resize(cut->position());
  lead = number().replaceAll(text::trim(lead), "");
  lead = leadingThe().replaceAll(fold(lead), "");
  if (std::string key = squeezed(lead); !key.empty()) keys.insert(std::move(key));
  return keys;
}

std::string titleKey(std::string_view title) {
  std::string key = withoutBrackets(fold(title));
  if (const auto dash = key.find(" - "); dash != std::string::npos) key.resize(dash);
  return squeezed(withoutFeaturingTail(key));
}

std::uint32_t crc32(std::string_view text) {
  const uLong start = ::crc32_z(0L, Z_NULL, 0);
  return static_cast<std::uint32_t>(
      ::crc32_z(start, reinterpret_cast<const Bytef*>(text.data()), text.size()));
}

std::string artistFile(std::string_view artistKey) {
  return fileName("a", artistKey);
}

std::string titleIndexFile(std::string_view titleKey) {
  return fileName("t", titleKey);
}

std::string albumFile(std::string_view group) {
  return fileName("g", group);
}

std::string artistPartFile(std::string_view artistKey, std::int64_t index) {
  const std::uint32_t part = index < 0              ? 0
                             : index > 0xFFFFFFFFLL ? 0xFFFFFFFFu
                                                    : static_cast<std::uint32_t>(index);
  return artistFile(artistKey) + "-" + hex(part, 2);
}

std::string artistPartFile(std::string_view artistKey, std::string_view titleKey,
                           std::int64_t parts) {
  const std::uint32_t count = parts < 1              ? 1u
                              : parts > 0xFFFFFFFFLL ? 0xFFFFFFFFu
                                                     : static_cast<std::uint32_t>(parts);
  return artistPartFile(artistKey, crc32(titleKey) % count);
}

}  // namespace orv::LookupKeys
