/*
 * Reduces artist credits to keys and sets of names and compares those. artistKey feeds
 * creditNames, which splits a key at its joining words; creditedNames runs both and also handles
 * commas and a leading "the ". sameSong and sharesArtist accept one key inside the other before
 * they look at names, while sharesCreditedName and creditingArtist need a whole name in common.
 * leadArtist works on the written credit instead, because its result keeps the original spelling.
 */
#include "recognition/artist_comparisons.h"

#include <algorithm>

#include "recognition/title_comparisons.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::ShazamPrimaryRules {
namespace {

bool intersect(const std::set<std::string>& a, const std::set<std::string>& b) {
  return std::any_of(a.begin(), a.end(), [&](const std::string& name) { return b.contains(name); });
}

// std::includes needs both ranges sorted alike, which std::set guarantees.
bool holdsAll(const std::set<std::string>& whole, const std::set<std::string>& part) {
  return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// Expects a key already in lower case. The blank is part of the test, so "theory" stays whole.
std::string withoutLeadingThe(std::string key) {
  if (key.starts_with("the ")) key.erase(0, 4);
  return key;
}

}  // namespace

std::string artistKey(const std::optional<std::string>& credit) {
  if (!credit) return {};
  // norm folds the diacritics and keeps the letters of every script.
  std::string s = text::replaceAll(*credit, " / ", " and ");
  // The added blanks let "Ann&Bob" split into two names as well. " / " above needs its own blanks,
  // so "A/B" is not read as two names there.
  s = text::replaceAll(s, "&", " and ");
  return CandidateSelection::norm(s);
}

std::set<std::string> creditNames(std::string_view key) {
  // The outer blanks let a joining word at either end match: "feat ann" gives only "ann".
  std::string s = " " + std::string(key) + " ";
  // Each replacement consumes the blanks around its word, so of two joining words in a row only
  // one splits: "ann with x bob" gives "ann" and "x bob".
  for (std::string_view separator : creditSeparators) s = text::replaceAll(s, separator, "|");
  std::set<std::string> names;
  for (const std::string& piece : text::split(s, "|")) {
    std::string name = text::trimBlanks(piece);
    if (!name.empty()) names.insert(std::move(name));
  }
  return names;
}

std::set<std::string> creditedNames(const std::optional<std::string>& credit) {
  if (!credit) return {};
  std::set<std::string> names;
  // A comma becomes "&", which artistKey turns into "and", where creditNames splits. "Ann, the
  // Baker" therefore gives two names, ann and baker.
  for (const std::string& name : creditNames(artistKey(text::replaceAll(*credit, ",", " & ")))) {
    std::string kept = withoutLeadingThe(name);
    if (!kept.empty()) names.insert(std::move(kept));
  }
  return names;
}

bool sharesCreditedName(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Empty sets share nothing, so a blank credit agrees with no one.
  return intersect(creditedNames(a), creditedNames(b));
}

std::optional<std::string> leadArtist(const std::optional<std::string>& credit) {
  const std::optional<std::string> trimmed = text::trimmedNonEmpty(credit);
  if (!trimmed) return std::nullopt;
  // A joining word stands between two names, with a blank on both sides:
  // "Malcolm X" and "Generation X" are one artist each.
  const std::string lowered = text::lowercased(*trimmed);
  // The leftmost separator wins, whatever its place in the array; npos is the largest value, so a
  // separator that is not found never lowers the cut.
  std::size_t cut = std::string::npos;
  for (std::string_view separator : leadArtistSeparators) {
    cut = std::min(cut, lowered.find(separator));
  }
  if (cut == std::string::npos) return std::nullopt;
  // The cut is a byte offset in the lowered text, whose letters may differ in length from the
  // original, so it is carried over as a count of characters: in "Zoë & Bob" byte 4 is character
  // 3. This relies on lowercasing keeping the number of characters.
  const std::size_t characters = text::characterCount(std::string_view(lowered).substr(0, cut));
  std::string head;
  const std::vector<std::string> chars = text::characters(*trimmed);
  for (std::size_t i = 0; i < characters && i < chars.size(); ++i) head += chars[i];
  head = text::trim(head);
  // A credit that begins with a separator, such as ", Ann", has nothing before the cut and so no
  // lead.
  if (head.empty() || head == *trimmed) return std::nullopt;
  return head;
}

bool holdsWholeName(std::string_view whole, std::string_view name) {
  if (name.empty()) return false;
  return text::contains(" " + std::string(whole) + " ", " " + std::string(name) + " ");
}

bool sameSong(const std::optional<std::string>& title1, const std::optional<std::string>& artist1,
              const std::optional<std::string>& title2, const std::optional<std::string>& artist2) {
  if (!sameTitle(title1, title2)) return false;
  const std::string key1 = artistKey(artist1);
  const std::string key2 = artistKey(artist2);
  // Must come before the containment test, since every text contains the empty one.
  if (key1.empty() || key2.empty()) return false;
  if (text::contains(key1, key2) || text::contains(key2, key1)) return true;
  const std::set<std::string> names1 = creditNames(key1);
  const std::set<std::string> names2 = creditNames(key2);
  // A credit whose key is only a joining word ("X", "With") has no names; the
  // empty set would sit inside every credit and agree with everyone.
  if (names1.empty() || names2.empty()) return false;
  // Catches other orders and extra guests: "ann and bob" agrees with "bob feat ann". One shared
  // name is not enough here: "ann and bob" and "ann and cid" differ, though sharesArtist accepts
  // them.
  return holdsAll(names1, names2) || holdsAll(names2, names1);
}

bool sharesArtist(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  const std::string keyA = withoutLeadingThe(artistKey(a));
  const std::string keyB = withoutLeadingThe(artistKey(b));
  if (keyA.empty() || keyB.empty()) return false;
  if (text::contains(keyA, keyB) || text::contains(keyB, keyA)) return true;
  return intersect(creditNames(keyA), creditNames(keyB));
}

std::vector<Candidate> creditingArtist(const std::vector<Candidate>& copies,
                                       const std::optional<std::string>& artist,
                                       const std::optional<std::string>& title) {
  const std::string key = titleKey(title);
  // A title without a key is turned away too; otherwise it would equal every other title without
  // one.
  if (!text::trimmedNonEmpty(artist) || key.empty()) return {};
  const std::set<std::string> artistNames = creditedNames(artist);
  std::vector<Candidate> kept;
  for (const Candidate& copy : copies) {
    if (titleKey(copy.title) == key && intersect(creditedNames(copy.artistCredit), artistNames)) {
      kept.push_back(copy);
    }
  }
  return kept;
}

}  // namespace orv::ShazamPrimaryRules
