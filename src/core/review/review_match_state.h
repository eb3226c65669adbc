#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "review/review_palette.h"

namespace orv {

// The match state of one review row, shown as a coloured pill, and the fixed
// rules that decide it. The controller feeds the rules the facts it knows
// about an item each time it builds the row records; the rules have no side
// effects. Compared by case; hashed by raw value.
class ReviewMatchState {
 public:
  enum Case : std::uint8_t {
    confident,
    pickMatch,
    checkFix,
    yourPick,
    failed,
    shazamHint,
    neutral,
    possiblyNonMusic,
  };

  constexpr ReviewMatchState(Case c) : case_(c) {}  // NOLINT: a state is its case
  constexpr Case value() const { return case_; }

  // In declared order.
  static const std::array<ReviewMatchState, 8>& allCases();
  // The case name, e.g. "pickMatch".
  std::string_view rawValue() const;
  // Only the eight raw values, compared exactly (case matters).
  static std::optional<ReviewMatchState> fromRawValue(std::string_view raw);
  // "Confident", "Pick match", "Check fix", "Your pick", "Failed",
  // "AcoustID hint", "Pending", "Short clip?".
  std::string_view pillLabel() const;
  RgbColor pillColor() const;

  friend constexpr bool operator==(ReviewMatchState, ReviewMatchState) = default;

  // The cover note of a row that shows changes but writes no cover.
  // `notLookedFor`: no cover service could be asked, so the search found
  // nothing to say either way. Compared by case; hashed by case number.
  class ChangesCoverNote {
   public:
    enum Case : std::uint8_t { noAnswer, noneFound, stillLoading, notLookedFor };

    constexpr ChangesCoverNote(Case c) : case_(c) {}  // NOLINT: a note is its case
    constexpr Case value() const { return case_; }
    static const std::array<ChangesCoverNote, 4>& allCases();

    // The full and the narrow form, both drawn after "Cover art: " (the
    // `long` and `short` texts; those names are C++ keywords).
    std::string_view longText() const;
    std::string_view shortText() const;
    std::string_view tooltip() const;
    // For assistive technologies.
    std::string_view spoken() const;

    friend constexpr bool operator==(ChangesCoverNote, ChangesCoverNote) = default;

   private:
    Case case_;
  };

  // The facts of a row's cover search.
  struct CoverSearchFacts {
    bool fetchInFlight = false;
    bool searchStarted = false;
    bool searchEnded = false;
    bool searchCutOff = false;
    bool hasOptions = false;
    bool hasCover = false;
  };
  // A cover for this row is still to be expected.
  static bool coverSearchPending(const CoverSearchFacts& facts);
  // The search is over and found no cover.
  static bool noCoverOnline(const CoverSearchFacts& facts);

  // What a looked-up row proposes, for the decisions on an empty change list.
  struct ChangeFacts {
    bool confirmed = false;    // the match is backed (confident, picked or consolidated)
    bool diffIsEmpty = false;  // no tag field changes
    bool addsArtwork = false;  // apply would write a cover
    bool hasCover = false;     // the file has a usable cover, or one is chosen
    bool hasOptions = false;
    bool noCoverOnline = false;
    bool coverSearchPending = false;
    bool coverSearchEnded = false;
    bool coverSearchCutOff = false;
    // The search ended having asked no one: no cover service may be asked.
    bool coverSearchUnasked = false;
  };
  // The file is already right: there is nothing to apply.
  static bool isAlreadyTagged(const ChangeFacts& facts);
  // The note shown in place of an empty change list; none when the list is
  // not empty or a cover is added.
  static std::optional<std::string> emptyDiffNote(const ChangeFacts& facts);
  static std::optional<ChangesCoverNote> changesCoverNote(const ChangeFacts& facts);
  // The narrow form of an `emptyDiffNote` text, for rows too narrow for the
  // full note; none for a note without one.
  static std::optional<std::string> shortEmptyDiffNote(std::string_view note);

  // The state a row shows once it has been applied.
  static ReviewMatchState applied(std::optional<ReviewMatchState> before);

  struct LookupFacts {
    bool alreadyTagged = false;
    bool nonMusic = false;
    bool verdictConfident = false;
    bool displayConfident = false;
    bool hasShazamHint = false;
    bool userPicked = false;
    bool inConfidentSweep = false;
    bool stagedAlbumArtistFix = false;
  };
  // The state of a row that has been looked up. A confident verdict alone
  // never makes a row confident: that takes `displayConfident` with
  // `inConfidentSweep`, or an already tagged file.
  static ReviewMatchState resolved(const LookupFacts& facts);

 private:
  Case case_;
};

}  // namespace orv

template <>
struct std::hash<orv::ReviewMatchState> {
  std::size_t operator()(orv::ReviewMatchState state) const noexcept {
    return std::hash<std::string_view>{}(state.rawValue());
  }
};

template <>
struct std::hash<orv::ReviewMatchState::ChangesCoverNote> {
  std::size_t operator()(orv::ReviewMatchState::ChangesCoverNote note) const noexcept {
    return std::hash<int>{}(static_cast<int>(note.value()));
  }
};
