/*
 * Prepares problem lines for support messages: one function replaces the home folder's path in a
 * text, the other keeps a short list of recent lines without immediate repeats. Both work on their
 * arguments alone, so the caller holds the list.
 */
#include "controller/support_lines.h"

#include "support/text.h"

namespace orv::SupportLines {

namespace {

// A byte that may continue a folder name. Bytes of multi-byte UTF-8
// characters count as letters: a name may go on in any script.
bool continuesName(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c >= 0x80;
}

}  // namespace

std::string hidingHome(std::string_view text, std::string_view home) {
  if (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  // An empty home would be found at every position without moving `at` forward, and the loop would
  // not end.
  if (home.empty()) return std::string(text);
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t found = text.find(home, at);
    if (found == std::string_view::npos) break;
    std::size_t end = found + home.size();
    // With home "/home/u", "/home/u/a" becomes "~/a", while "/home/u2" is kept because the "2"
    // continues the name.
    bool ends = end == text.size() || text[end] == '/' ||
                !continuesName(static_cast<unsigned char>(text[end]));
    result.append(text.substr(at, found - at));
    result.append(ends ? std::string_view("~") : home);
    at = end;
  }
  result.append(text.substr(at));
  return result;
}

std::vector<std::string> remembering(std::string_view line, std::vector<std::string> lines) {
  std::string trimmed = text::trim(line);
  if (trimmed.empty() || (!lines.empty() && text::canonicallyEqual(lines.back(), trimmed))) {
    return lines;
  }
  lines.push_back(std::move(trimmed));
  if (lines.size() > rememberedLines) {
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(rememberedLines));
  }
  return lines;
}

}  // namespace orv::SupportLines
