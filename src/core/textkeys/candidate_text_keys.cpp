#include "textkeys/candidate_text_keys.h"

#include <limits>
#include <vector>

#include "model/tag_set.h"
#include "support/numbers.h"
#include "support/regex.h"
#include "support/text.h"
#include "textkeys/ascii_text.h"

namespace orv::CandidateSelection {
namespace {

bool allAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Calls f with every user-perceived character of `s`. Plain ASCII is walked
// byte by byte (a carriage return before a line feed joins it, as a grapheme
// cluster would).
template <typename F>
void forEachCharacter(std::string_view s, F&& f) {
  if (allAscii(s)) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
        f(s.substr(i, 2));
        ++i;
      } else {
        f(s.substr(i, 1));
      }
    }
    return;
  }
  for (const std::string& ch : text::characters(s)) f(std::string_view(ch));
}

// "\s+(?:feat\.?|ft\.|featuring)\s+\S.*$" without regard to case, found in
// linear time: no search starts inside a run of white space (a match from
// inside one is also a match from its start, which comes first), no run is
// given back (what follows it cannot be white space), and ".*$" is left to
// firstMatchRunningToEnd.
const Regex& featuringTail() {
  static const Regex regex("(?<!\\s)\\s++(?:feat\\.?|ft\\.|featuring)\\s++\\S",
                           Regex::Options{.caseInsensitive = true});
  return regex;
}

const Regex& spaceRun() {
  static const Regex regex("\\s+");
  return regex;
}

}  // namespace

std::string norm(const std::optional<std::string>& input) {
  if (!input) return {};
  return norm(std::string_view(*input));
}

std::string norm(std::string_view input) {
  if (allAscii(input)) {
    std::string out;
    out.reserve(input.size());
    bool separated = false;
    for (char c : input) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (isAsciiAlnum(c)) {
        if (separated && !out.empty()) out.push_back(' ');
        separated = false;
        out.push_back(c);
      } else {
        separated = true;
      }
    }
    return out;
  }
  // Letters and numbers of every script are kept, folded: "Kraków" and
  // "Krakow" have one key, and "花火" is a key of its own.
  std::string out;
  bool separated = false;
  for (const std::string& ch : text::characters(text::keyFold(input))) {
    if (text::isLetterOrNumber(text::firstScalar(ch))) {
      if (separated && !out.empty()) out.push_back(' ');
      separated = false;
      out += ch;
    } else {
      separated = true;
    }
  }
  return out;
}

std::string stripParentheticals(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  int round = 0;
  int square = 0;
  forEachCharacter(input, [&](std::string_view ch) {
    if (ch == "(") {
      ++round;
    } else if (ch == ")") {
      if (round > 0) --round;
    } else if (ch == "[") {
      ++square;
    } else if (ch == "]") {
      if (square > 0) --square;
    } else if (round == 0 && square == 0) {
      out.append(ch);
    }
  });
  return out;
}

std::string baseTitle(const std::optional<std::string>& title) {
  if (!title) return {};
  const std::string stripped = stripParentheticals(text::lowercased(*title));
  std::string kept;
  kept.reserve(stripped.size());
  bool cut = false;
  forEachCharacter(stripped, [&](std::string_view ch) {
    if (cut) return;
    if (ch == "-") {
      cut = true;
      return;
    }
    kept.append(ch);
  });
  return norm(kept);
}

std::string searchSeedTitle(std::string_view title) {
  std::string s = stripParentheticals(title);
  if (const auto tail = featuringTail().firstMatchRunningToEnd(s)) {
    s.erase(tail->position(), tail->length());
  }
  s = spaceRun().replaceAll(s, " ");
  return text::trim(s);
}

std::string parentheticalContents(std::string_view input) {
  std::vector<std::string> pieces;
  std::string current;
  int depth = 0;
  forEachCharacter(input, [&](std::string_view ch) {
    if (ch == "(" || ch == "[") {
      if (depth > 0) current.append(ch);
      ++depth;
    } else if (ch == ")" || ch == "]") {
      if (depth == 0) return;
      if (depth == 1) {
        pieces.push_back(std::move(current));
        current.clear();
        depth = 0;
      } else {
        current.append(ch);
        --depth;
      }
    } else if (depth > 0) {
      current.append(ch);
    }
  });
  return text::join(pieces, " ");
}

namespace {

// The first two characters of `part` read as a decimal integer.
std::optional<std::int64_t> leadingNumber(std::string_view part) {
  std::string piece;
  int taken = 0;
  forEachCharacter(part, [&](std::string_view ch) {
    if (taken < 2) piece.append(ch);
    ++taken;
  });
  if (piece.empty()) return std::nullopt;
  return numbers::parseInt(piece, true);
}

}  // namespace

double dateSortKey(const std::optional<std::string>& date) {
  const auto year = AsciiText::year(date);
  if (!year) return std::numeric_limits<double>::max();
  std::vector<std::string> parts;
  for (std::string& part : text::split(*date, "-")) {
    if (!part.empty()) parts.push_back(std::move(part));
  }
  const double base = static_cast<double>(*year) * 10000;
  if (parts.size() < 2) return base + 1332;
  const auto month = leadingNumber(parts[1]);
  if (!month) return base + 1332;
  const double withMonth = base + static_cast<double>(*month) * 100;
  if (parts.size() == 2) return withMonth + 32;
  const auto day = leadingNumber(parts[2]);
  return withMonth + (day ? static_cast<double>(*day) : 32);
}

}  // namespace orv::CandidateSelection
