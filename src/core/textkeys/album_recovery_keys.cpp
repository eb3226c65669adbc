/*
 * Brings titles and artist names to one match form and compares names on it. A core title is first
 * cut down by CandidateSelection::searchSeedTitle and then takes that same form.
 */
#include "textkeys/album_recovery_keys.h"

#include "support/regex.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::AlbumRecovery {

namespace {

const Regex& whiteSpaceRun() {
  static const Regex regex("\\s+");
  return regex;
}

}  // namespace

std::string normalizeForMatch(std::string_view input) {
  std::string s(input);
  s = text::replaceAll(s, "\u2019", "'");
  s = text::replaceAll(s, "\u2018", "'");
  s = text::replaceAll(s, "\u201C", "\"");
  s = text::replaceAll(s, "\u201D", "\"");
  s = text::replaceAll(s, "\u2013", "-");
  s = text::replaceAll(s, "\u2014", "-");
  s = text::replaceAll(s, "\u00A0", " ");
  s = text::keyFold(s);
  s = whiteSpaceRun().replaceAll(s, " ");
  return text::trim(s);
}

std::string coreTitle(std::string_view title) {
  return normalizeForMatch(CandidateSelection::searchSeedTitle(title));
}

bool namesMayMatch(std::string_view a, std::string_view b) {
  const std::string x = normalizeForMatch(a);
  const std::string y = normalizeForMatch(b);
  // An empty name rules nothing out, so it matches whatever stands on the other side.
  if (x.empty() || y.empty()) return true;
  // Short forms turn up inside unrelated names too easily: "abc" does not match "abc band", while
  // "abcd" does match "abcd band".
  if (text::characterCount(x) < 4 || text::characterCount(y) < 4) return x == y;
  return x.find(y) != std::string::npos || y.find(x) != std::string::npos;
}

}  // namespace orv::AlbumRecovery
