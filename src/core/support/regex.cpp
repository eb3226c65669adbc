/*
 * Compiles a pattern once and runs every query through a matcher made for that call, so the const
 * methods share nothing but the compiled pattern. Searches read the UTF-8 bytes in place, which is
 * why match positions are byte offsets and can be used directly on the caller's text. The template
 * form of replaceAll is the exception: it converts to UTF-16 and back and reports no positions.
 * firstMatchRunningToEnd joins the ordinary search with a single scan of the text's line breaks.
 */
#include "support/regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace orv {

struct Regex::Impl {
  // Matchers refer to this pattern, so it has to outlive each of them.
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

uint32_t flagsOf(const Regex::Options& o) {
  uint32_t flags = 0;
  if (o.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (o.multiline) flags |= UREGEX_MULTILINE;
  if (o.dotMatchesLineBreaks) flags |= UREGEX_DOTALL;
  if (o.allowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
  return flags;
}

// A matcher over UTF-8 text: positions are byte offsets of the text.
struct Utf8Matcher {
  UText* ut = nullptr;
  std::unique_ptr<icu::RegexMatcher> matcher;

  Utf8Matcher(const icu::RegexPattern& pattern, std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    matcher.reset(pattern.matcher(status));
    if (U_FAILURE(status) || !matcher)
      throw std::runtime_error("regular expression matcher failed");
    // The matcher reads the caller's bytes without copying them, so the text must stay alive and
    // unchanged while this object is in use.
    matcher->reset(ut);
  }
  ~Utf8Matcher() {
    // The matcher goes first because it works on the text that is closed next.
    matcher.reset();
    utext_close(ut);
  }
  Utf8Matcher(const Utf8Matcher&) = delete;
  Utf8Matcher& operator=(const Utf8Matcher&) = delete;

  Regex::Match current(std::string_view text) const {
    Regex::Match m;
    UErrorCode status = U_ZERO_ERROR;
    int32_t groups = matcher->groupCount();
    // groupCount leaves out group 0, the whole match, hence "<=": a pattern with two groups fills
    // three entries.
    for (int32_t g = 0; g <= groups; ++g) {
      Regex::Group group;
      int64_t start = matcher->start64(g, status);
      int64_t end = matcher->end64(g, status);
      // ICU reports -1 for a group that took no part in the match. Such a group is still pushed,
      // unmatched and empty, so that indexes keep agreeing with the pattern's group numbers.
      if (U_SUCCESS(status) && start >= 0 && end >= start) {
        group.matched = true;
        group.position = static_cast<std::size_t>(start);
        group.length = static_cast<std::size_t>(end - start);
        group.text = std::string(text.substr(group.position, group.length));
      }
      // ICU calls do nothing once the status holds an error, so one bad group would blank all
      // those after it.
      status = U_ZERO_ERROR;
      m.groups.push_back(std::move(group));
    }
    return m;
  }
};

// The line breaks of ICU's "." and "$".
bool isLineBreak(UChar32 c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Where ".*$" can match in a text: from every position at or after `from`,
// ending at `end` (or where it starts, when that lies beyond).
struct RestOfText {
  // Worked example: "a\nbc\r\n" has 6 bytes. The closing CR LF puts `end` at 4, and the break at
  // byte 1 puts `from` at 2. Positions 2, 3, 4 and 6 are accepted; 5 lies between CR and LF and is
  // refused.
  std::size_t from = 0;
  std::size_t end = 0;
  bool afterCarriageReturnOfEnd = false;  // the text ends in CR LF: not between them

  explicit RestOfText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    end = text.size();
    if (text.ends_with("\r\n")) {
      end -= 2;
      afterCarriageReturnOfEnd = true;
    } else if (length > 0) {
      // The last character: back over its trailing bytes, then read it.
      std::int64_t last = length - 1;
      while (last > 0 && length - last < 4 && (bytes[last] & 0xC0) == 0x80) --last;
      std::int64_t after = last;
      UChar32 c = 0;
      U8_NEXT(bytes, after, length, c);
      // Only a valid line break that reaches the last byte moves `end` back; malformed bytes at
      // the end count as ordinary text.
      if (after == length && c >= 0 && isLineBreak(c)) end = static_cast<std::size_t>(last);
    }
    // "." stops at every line break before the end.
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(end);) {
      UChar32 c = 0;
      U8_NEXT(bytes, i, static_cast<std::int64_t>(end), c);
      // U8_NEXT has already moved `i` past the break, so `from` ends up at the start of the last
      // line. The closing break lies beyond `end` and does not count here.
      if (c >= 0 && isLineBreak(c)) from = static_cast<std::size_t>(i);
    }
  }

  bool matchesAt(std::size_t position, std::size_t textSize) const {
    return position >= from && !(afterCarriageReturnOfEnd && position + 1 == textSize);
  }
};

}  // namespace

Regex::Regex(std::string_view pattern) : Regex(pattern, Options{}) {}

Regex::Regex(std::string_view pattern, Options options) : impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  // ICU compiles from UTF-16, so the pattern is converted first; options act only at this point
  // and are not kept.
  icu::UnicodeString p = icu::UnicodeString::fromUTF8(
      icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
  impl_->pattern.reset(icu::RegexPattern::compile(p, flagsOf(options), parseError, status));
  if (U_FAILURE(status) || !impl_->pattern) {
    throw std::invalid_argument("invalid regular expression: " + std::string(pattern));
  }
}

// Defaulted here, not in the header, because unique_ptr needs the complete Impl to delete it.
Regex::~Regex() = default;
// A moved-from Regex has no Impl, so it may only be destroyed or assigned to before further use.
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::search(std::string_view text) const {
  Utf8Matcher m(*impl_->pattern, text);
  UErrorCode status = U_ZERO_ERROR;
  // A search that ICU gives up with an error, such as an overflowing backtracking stack, counts as
  // no match.
  return m.matcher->find(0, status) && U_SUCCESS(status);
}

bool Regex::fullMatch(std::string_view text) const {
  Utf8Matcher m(*impl_->pattern, text);
  UErrorCode status = U_ZERO_ERROR;
  // The match must cover every byte; unlike a search ending in "$", a closing line break is not
  // forgiven.
  return m.matcher->matches(status) && U_SUCCESS(status);
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
  Utf8Matcher m(*impl_->pattern, text);
  UErrorCode status = U_ZERO_ERROR;
  if (!m.matcher->find(0, status) || U_FAILURE(status)) return std::nullopt;
  return m.current(text);
}

std::optional<Regex::Match> Regex::firstMatchRunningToEnd(std::string_view text) const {
  const RestOfText rest(text);
  Utf8Matcher m(*impl_->pattern, text);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  // "<=" lets an empty match at the very end be found. With pattern "-" and text "a-b\n-c", the
  // match at 1 ends at 2, before the last line starts at 4, so it is refused. The next search
  // starts at 2 and finds the one at 4, which is widened to "-c".
  for (std::int64_t start = 0; start <= length;) {
    UErrorCode status = U_ZERO_ERROR;
    if (!m.matcher->find(start, status) || U_FAILURE(status)) return std::nullopt;
    Match match = m.current(text);
    const std::size_t ends = match.position() + match.length();
    if (rest.matchesAt(ends, text.size())) {
      Group& whole = match.groups[0];
      // Only group 0 grows; the other groups keep their own extent. The maximum covers a pattern
      // that has itself consumed the closing line break and so ends beyond `rest.end`.
      whole.length = std::max(ends, rest.end) - whole.position;
      whole.text = std::string(text.substr(whole.position, whole.length));
      return match;
    }
    // The next start: one character on from this match's.
    std::int64_t next = static_cast<std::int64_t>(match.position());
    // A match starting at the end of the text leaves no later start to try.
    if (next >= length) return std::nullopt;
    // Steps over a whole character, so the next search does not begin inside a UTF-8 sequence.
    U8_FWD_1(bytes, next, length);
    start = next;
  }
  return std::nullopt;
}

std::vector<Regex::Match> Regex::allMatches(std::string_view text) const {
  std::vector<Match> out;
  // Matches come left to right without overlapping, which the callback form of replaceAll relies
  // on. After an empty match ICU moves on by itself, so the loop ends.
  Utf8Matcher m(*impl_->pattern, text);
  while (m.matcher->find()) out.push_back(m.current(text));
  return out;
}

std::size_t Regex::numberOfMatches(std::string_view text) const {
  Utf8Matcher m(*impl_->pattern, text);
  std::size_t n = 0;
  while (m.matcher->find()) ++n;
  return n;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacementTemplate) const {
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to `input`, which must therefore live as long as it does. Invalid UTF-8
  // turns into U+FFFD here, even outside the matches.
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString repl = icu::UnicodeString::fromUTF8(icu::StringPiece(
      replacementTemplate.data(), static_cast<int32_t>(replacementTemplate.size())));
  icu::UnicodeString result = matcher->replaceAll(repl, status);
  // A template that names a group the pattern lacks ends here, and the caller gets the text back
  // unchanged.
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  result.toUTF8String(out);
  return out;
}

std::string Regex::replaceAll(std::string_view text,
                              const std::function<std::string(const Match&)>& f) const {
  std::string out;
  std::size_t last = 0;
  // With a pattern for one digit and `f` giving "#", "a1b2" is built as "a", "#", "b", "#", with
  // `last` going 0, 2, 4. Bytes between matches are copied untouched.
  for (const Match& m : allMatches(text)) {
    out.append(text.substr(last, m.position() - last));
    out.append(f(m));
    last = m.position() + m.length();
  }
  out.append(text.substr(last));
  return out;
}

std::string Regex::escape(std::string_view literal) {
  std::string out;
  for (char c : literal) {
    // The space and "#" matter when a pattern allows comments and whitespace, and "-", "&" and "~"
    // inside sets. The bytes of non-ASCII characters are not in the list, so they pass through
    // whole.
    if (std::string_view("\\^$.|?*+()[]{}-/#&~ ").find(c) != std::string_view::npos) {
      out.push_back('\\');
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace orv
