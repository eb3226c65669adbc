#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A thin wrapper over ICU regular expressions. Patterns use ICU syntax.
// Positions and lengths in results are UTF-8 byte offsets into the searched text.
class Regex {
 public:
  struct Options {
    bool caseInsensitive = false;
    bool multiline = false;  // ^ and $ match at line breaks
    bool dotMatchesLineBreaks = false;
    bool allowCommentsAndWhitespace = false;
  };
  struct Group {
    bool matched = false;
    std::size_t position = 0;
    std::size_t length = 0;
    std::string text;
  };
  struct Match {
    std::vector<Group> groups;  // groups[0] is the whole match
    const Group& operator[](std::size_t i) const { return groups[i]; }
    std::size_t position() const { return groups[0].position; }
    std::size_t length() const { return groups[0].length; }
    const std::string& text() const { return groups[0].text; }
  };

  // Throws std::invalid_argument when the pattern does not compile.
  explicit Regex(std::string_view pattern);
  Regex(std::string_view pattern, Options options);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  bool search(std::string_view text) const;     // a match anywhere
  bool fullMatch(std::string_view text) const;  // the whole text matches
  std::optional<Match> firstMatch(std::string_view text) const;
  // The first match of this pattern followed by ".*$" (any characters but
  // line breaks, up to the end of the text or to a line break that ends it,
  // as ICU reads "$"), with the match running on to where ".*$" ends. Found
  // in time linear in the text when the pattern is linear and can end in only
  // one place from each start: the text's line breaks are looked at once,
  // instead of ".*" running on to the next one for every start that fails.
  std::optional<Match> firstMatchRunningToEnd(std::string_view text) const;
  std::vector<Match> allMatches(std::string_view text) const;
  // Replaces every match; `$1` style references are expanded (ICU template syntax).
  std::string replaceAll(std::string_view text, std::string_view replacementTemplate) const;
  // Replaces every match with the result of `f`.
  std::string replaceAll(std::string_view text,
                         const std::function<std::string(const Match&)>& f) const;
  std::size_t numberOfMatches(std::string_view text) const;
  // Escapes `literal` so that it matches itself.
  static std::string escape(std::string_view literal);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orv
