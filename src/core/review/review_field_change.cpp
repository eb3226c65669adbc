/*
 * Holds one changed tag of a row and words it for the eye and the ear. For the screen, values
 * picks a shortening by label and character budget: cover descriptions lose details and then
 * words, while other values lose their middle. For speech, spokenSummary uses the full values, so
 * nothing is cut there. Lengths are counted in characters, not bytes.
 */
#include "review/review_field_change.h"

#include <algorithm>

#include "support/numbers.h"
#include "support/regex.h"
#include "support/text.h"

namespace orv {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Characters that may not stand next to an inserted ellipsis.
bool isCutJunk(std::string_view character) {
  static constexpr std::string_view kJunk[] = {" ", ".", "\u2026", ",", ";", ":"};
  return std::find(std::begin(kJunk), std::end(kJunk), character) != std::end(kJunk);
}

std::string withoutSizes(std::string_view text) {
  // The trailing space is part of the pattern, so a size at the very end of the text stays.
  static const Regex kSize("\\d+\u00D7\\d+ ");
  return kSize.replaceAll(text, std::string_view{});
}

std::string withoutFront(std::string_view text) {
  return text::replaceAll(text, "front ", "");
}

std::int64_t lengthOf(std::string_view text) {
  return static_cast<std::int64_t>(text::characterCount(text));
}

// Spoken values read a size as "1000 by 1000".
std::string spokenValue(std::string_view value) {
  return text::replaceAll(value, "\u00D7", " by ");
}

}  // namespace

// idFor has to read the label before it is moved, and members are initialised in the order the
// class declares them, so id must be declared ahead of label.
ReviewFieldChange::ReviewFieldChange(std::int64_t rowID, std::string label, std::string oldValue,
                                     std::string newValue, bool isArtworkGain,
                                     bool removesDuplicate)
    : id(idFor(rowID, label, removesDuplicate)),
      label(std::move(label)),
      oldValue(std::move(oldValue)),
      newValue(std::move(newValue)),
      isArtworkGain(isArtworkGain),
      removesDuplicate(removesDuplicate) {}

// Uses row 0, so two such changes with the same label and duplicate flag get the same id.
ReviewFieldChange::ReviewFieldChange(std::string label, std::string oldValue, std::string newValue,
                                     bool isArtworkGain, bool removesDuplicate)
    : ReviewFieldChange(0, std::move(label), std::move(oldValue), std::move(newValue),
                        isArtworkGain, removesDuplicate) {}

std::string ReviewFieldChange::idFor(std::int64_t rowID, std::string_view label,
                                     bool removesDuplicate) {
  std::string id = numbers::format(rowID);
  id += ':';
  id += label;
  // Lets a row carry both a cover change and a duplicate removal under one label without their ids
  // clashing.
  if (removesDuplicate) id += ":duplicate";
  return id;
}

const std::vector<std::optional<std::int64_t>>& ReviewFieldChange::changeLineBudgets() {
  // From roomiest to tightest; the absent first entry makes values return both texts uncut.
  static const std::vector<std::optional<std::int64_t>> kBudgets{std::nullopt, 30, 20};
  return kBudgets;
}

const std::map<std::string, std::string, std::less<>>& ReviewFieldChange::coverNarrowWords() {
  static const std::map<std::string, std::string, std::less<>> kWords{
      {"another album's picture too", "a stray picture"},
      {"a different picture", "another picture"},
      {"only this album's cover", "the album's cover"},
      {"this album's cover", "the album's cover"},
  };
  return kWords;
}

std::pair<std::string, std::string> ReviewFieldChange::values(
    std::optional<std::int64_t> within) const {
  if (!within) return {oldValue, newValue};
  const std::int64_t budget = *within;
  if (label == coverArtLabel) {
    auto shown = [budget](const std::string& value) {
      // Rewording is kept for budgets of 20 or less; a wider line keeps the original phrase and is
      // shortened only if it is too long.
      return coverShortened(budget <= 20 ? coverNarrowed(value) : value, budget);
    };
    return {shown(oldValue), shown(newValue)};
  }
  return {middleTruncated(oldValue, budget), middleTruncated(newValue, budget)};
}

std::string ReviewFieldChange::coverNarrowed(std::string_view text) {
  // The table holds bare phrases, so "front " and any size are taken off for the lookup. A hit
  // drops them for good, while a miss returns the text with them still in place.
  const std::string key = withoutSizes(withoutFront(text));
  const auto& words = coverNarrowWords();
  if (auto found = words.find(key); found != words.end()) return found->second;
  return std::string(text);
}

std::string ReviewFieldChange::middleTruncated(std::string_view text, std::int64_t max) {
  const std::vector<std::string> chars = text::characters(text);
  // Below 3 there is no room for a character on each side of the ellipsis, so the text comes back
  // whole, longer than max.
  if (max < 3 || static_cast<std::int64_t>(chars.size()) <= max) return std::string(text);
  std::vector<std::string> head(chars.begin(), chars.begin() + max / 2);
  // Head, ellipsis and tail add up to max: 20 gives 10 + 1 + 9, and 21 gives 10 + 1 + 10. Trimming
  // junk at the cut can only make the result shorter.
  std::vector<std::string> tail(chars.end() - (max - 1) / 2, chars.end());
  while (!head.empty() && isCutJunk(head.back())) head.pop_back();
  auto tailStart = std::find_if_not(tail.begin(), tail.end(), isCutJunk);
  tail.erase(tail.begin(), tailStart);
  return text::join(head, "") + std::string(kEllipsis) + text::join(tail, "");
}

std::string ReviewFieldChange::coverShortened(std::string_view text, std::int64_t max) {
  if (lengthOf(text) <= max) return std::string(text);
  const std::string a = withoutFront(text);
  const std::string b = withoutSizes(text);
  const std::string c = withoutSizes(a);
  // Tries the mildest loss first: without "front ", then without sizes, then without both. At max
  // 20, "front 600×600 picture" has 21 characters and becomes "600×600 picture".
  for (const std::string* candidate : {&a, &b, &c}) {
    if (lengthOf(*candidate) <= max) return *candidate;
  }

  // Cut C after the last whole word that leaves room for the ellipsis.
  std::string result;
  bool tookWord = false;
  for (const std::string& word : text::split(c, " ")) {
    // Doubled spaces yield empty words; skipping them leaves single spaces in the result.
    if (word.empty()) continue;
    std::string next = tookWord ? result + " " + word : word;
    // One character is reserved for the ellipsis. At max 20, "another album's picture too" stops
    // after "another album's", since adding "picture" makes 23.
    if (lengthOf(next) > max - 1) break;
    result = std::move(next);
    tookWord = true;
  }
  // The first word alone is too long, so the cut falls inside the full text, with "front " and
  // sizes still in it.
  if (!tookWord) return middleTruncated(text, max);
  std::vector<std::string> chars = text::characters(result);
  while (!chars.empty() && isCutJunk(chars.back())) chars.pop_back();
  // The words taken were nothing but punctuation, which would leave a bare ellipsis.
  if (chars.empty()) return middleTruncated(text, max);
  return text::join(chars, "") + std::string(kEllipsis);
}

std::string ReviewFieldChange::labelSummary(const std::vector<ReviewFieldChange>& changes) {
  std::vector<std::string> labels;
  labels.reserve(changes.size());
  for (const auto& change : changes) labels.push_back(change.label);
  return "Changes: " + text::join(labels, ", ");
}

std::string ReviewFieldChange::spokenSummary(const std::vector<ReviewFieldChange>& changes) {
  std::vector<std::string> sentences;
  sentences.reserve(changes.size());
  for (const auto& change : changes) {
    const std::string spokenOld = spokenValue(change.oldValue);
    const std::string spokenNew = spokenValue(change.newValue);
    std::string sentence = change.label + ": ";
    // The marker for no value is never read out: a missing old value is spoken as an addition, a
    // missing new one as a removal.
    if (change.oldValue == none) {
      // Some values already begin with the verb; the test avoids saying "adds adds".
      sentence += text::startsWith(spokenNew, "adds ") ? spokenNew : "adds " + spokenNew;
      sentence += ".";
    } else if (change.newValue == none) {
      sentence += spokenOld + ", removed.";
    } else {
      sentence += spokenOld + ", changes to " + spokenNew + ".";
    }
    sentences.push_back(std::move(sentence));
  }
  return text::join(sentences, " ");
}

}  // namespace orv
