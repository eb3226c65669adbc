#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

// One field that applying a review row would change, and the wording rules
// that make it fit a narrow row. Lengths and budgets count user-perceived
// characters; an inserted ellipsis is the one character "…".
struct ReviewFieldChange {
  // The placeholder of an absent value.
  static constexpr std::string_view none = "- none -";
  // The label that selects the cover rules.
  static constexpr std::string_view coverArtLabel = "Cover art";

  // The identity comes from the row and the field, so the same change built
  // again for the same row compares equal and a list that is pushed again
  // unchanged stays unchanged.
  ReviewFieldChange(std::int64_t rowID, std::string label, std::string oldValue,
                    std::string newValue, bool isArtworkGain, bool removesDuplicate);
  // A change outside any row (row 0), for wording alone.
  ReviewFieldChange(std::string label, std::string oldValue, std::string newValue,
                    bool isArtworkGain, bool removesDuplicate);

  // The identity of the change of field `label` in row `rowID`: the row's
  // number, ":" and the label; the removal of a repeated picture, which
  // shares the cover's label, adds ":duplicate".
  static std::string idFor(std::int64_t rowID, std::string_view label, bool removesDuplicate);

  std::string id;
  std::string label;
  std::string oldValue;  // `none` when the file holds no value
  std::string newValue;  // `none` when applying removes the value
  // Adds a front cover to a file that has none: old value `none`, new value
  // "adds W×H front cover" or "adds a front cover".
  bool isArtworkGain = false;
  bool removesDuplicate = false;  // removes a repeated copy of a picture

  friend bool operator==(const ReviewFieldChange&, const ReviewFieldChange&) = default;

  // The budgets the row's change line tries in turn, widest first: no
  // limit, 30 and 20 characters.
  static const std::vector<std::optional<std::int64_t>>& changeLineBudgets();
  // Long cover wordings (without "front " and sizes) and their short forms.
  static const std::map<std::string, std::string, std::less<>>& coverNarrowWords();

  // The old and new value as shown within a budget (none: unchanged).
  std::pair<std::string, std::string> values(std::optional<std::int64_t> within) const;

  // The short wording of a cover text whose key is in `coverNarrowWords`,
  // else the text unchanged.
  static std::string coverNarrowed(std::string_view text);
  // A cover text within `max` characters: without "front ", without sizes,
  // then cut after a whole word.
  static std::string coverShortened(std::string_view text, std::int64_t max);
  // An ordinary value within `max` characters: its head and tail around an
  // ellipsis. Unchanged below a budget of 3.
  static std::string middleTruncated(std::string_view text, std::int64_t max);

  // "Changes: " and the labels, joined by ", ".
  static std::string labelSummary(const std::vector<ReviewFieldChange>& changes);
  // One spoken sentence per change, joined by one space.
  static std::string spokenSummary(const std::vector<ReviewFieldChange>& changes);
};

}  // namespace orv
