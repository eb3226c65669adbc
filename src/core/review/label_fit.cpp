/*
 * Shortens a label by searching for the greatest character count whose cleaned prefix fits with
 * the ellipsis, then tidying the end of that prefix. Every cut goes through trimmedPrefix, so the
 * text measured in the search ends as cleanly as the text returned.
 */
#include "review/label_fit.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "support/text.h"

namespace orv::LabelFit {
namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kSeparator = "\u00B7";

// Characters that may not end a cut label.
bool isTrailingJunk(std::string_view character) {
  static constexpr std::string_view kJunk[] = {".",      "\u2026", " ", ",", ";", ":", "-",
                                               "\u2013", "\u2014", "&", "/", "(", "[", "\u00B7"};
  return std::find(std::begin(kJunk), std::end(kJunk), character) != std::end(kJunk);
}

bool isSpaceOrTab(std::string_view character) {
  return character == " " || character == "\t";
}

// The first n characters, without trailing junk.
std::vector<std::string> trimmedPrefix(const std::vector<std::string>& chars, std::size_t n) {
  std::vector<std::string> head(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(n));
  while (!head.empty() && isTrailingJunk(head.back())) head.pop_back();
  return head;
}

// Drops a short fragment after the head's last "·" (such as the "20" of a
// cut year), together with the separator before it.
std::vector<std::string> withoutDanglingFragment(std::vector<std::string> head) {
  // The reverse search finds the last separator; base() is one past it, so base() - 1 further down
  // is the separator itself.
  auto dot = std::find(head.rbegin(), head.rend(), kSeparator);
  if (dot == head.rend()) return head;
  auto fragmentBegin = dot.base();  // just after the dot
  auto fragmentEnd = head.end();
  while (fragmentBegin != fragmentEnd && isSpaceOrTab(*fragmentBegin)) ++fragmentBegin;
  while (fragmentEnd != fragmentBegin && isSpaceOrTab(*(fragmentEnd - 1))) --fragmentEnd;
  // "Album · 2023" cut to "Album · 20" leaves a fragment of two characters, so the result is
  // "Album"; a fragment of four or more stays.
  if (fragmentEnd - fragmentBegin > 3) return head;
  const std::vector<std::string> before(head.begin(), dot.base() - 1);
  // Trimmed again because the space before the removed separator is now last.
  return trimmedPrefix(before, before.size());
}

}  // namespace

std::string fitted(std::string_view text, const Measure& measure, double width) {
  if (measure(text) <= width) return std::string(text);

  const std::vector<std::string> chars = text::characters(text);
  auto fits = [&](std::size_t count) {
    return measure(text::join(trimmedPrefix(chars, count), "") + std::string(kEllipsis)) <= width;
  };
  // low is a count known to fit, or 0, which is never measured and leaves the ellipsis alone. The
  // search relies on longer prefixes not measuring narrower.
  std::size_t low = 0;
  std::size_t high = chars.size();
  while (low < high) {
    // Rounds up so that the loop ends: with low 3 and high 4, rounding down would try 3 forever.
    const std::size_t mid = (low + high + 1) / 2;
    if (fits(mid)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }

  const std::vector<std::string> head = withoutDanglingFragment(trimmedPrefix(chars, low));
  return text::join(head, "") + std::string(kEllipsis);
}

}  // namespace orv::LabelFit
