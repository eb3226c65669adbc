#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "review/review_field_change.h"
#include "review/review_match_state.h"
#include "support/bytes.h"

namespace orv {

// One entry of a row's match menu.
struct ReviewCandidate {
  std::int64_t id = 0;  // the option's position in the row's options, from 0
  std::string label{};

  friend bool operator==(const ReviewCandidate&, const ReviewCandidate&) = default;
};

// One song's row as the review list shows it: a complete snapshot that the
// controller builds from its item and the views only read. The controller
// gives every field when it builds one (designated initialisers), except
// `consolidateWouldChange`, `coverNote` and `writeError`, which start true,
// absent and absent and are the only fields it may still set afterwards.
// The exact text "(unknown)" in `artist` marks a missing artist.
struct ReviewDisplay {
  static constexpr std::string_view unknownArtist = "(unknown)";

  std::int64_t id = 0;  // the item's number; every row action sends it back
  std::string title{};
  std::string artist{};
  std::optional<std::string> album{};
  std::optional<std::string> year{};
  ReviewMatchState state = ReviewMatchState::neutral;
  std::string monogram{};                          // from monogramFor(artist, title)
  std::optional<Bytes> artworkPNG{};               // the cover Apply writes (any image format)
  std::optional<Bytes> currentArtworkPNG{};        // the file's own cover
  std::optional<std::string> artworkKey{};         // sha256Hex of artworkPNG
  std::optional<std::string> currentArtworkKey{};  // sha256Hex of currentArtworkPNG
  bool needsReview = false;
  std::vector<ReviewFieldChange> changes{};
  std::optional<std::string> emptyDiffNote{};
  std::vector<ReviewCandidate> candidates{};
  std::int64_t pickedIndex = 0;  // also 0 when nothing was picked
  std::optional<std::int64_t> confidencePercent{};
  std::optional<std::string> confidenceTooltip{};
  bool canApply = false;
  bool artworkFetchInFlight = false;
  bool isApplied = false;
  bool isSkipped = false;
  bool isDismissed = false;  // skipped after failing
  std::optional<std::string> statusLine{};
  std::optional<std::string> sourceBadge{};  // what recognition heard, for unconfident matches
  std::optional<std::string> albumOverrideTitle{};      // absent hides the button
  std::optional<std::string> compilationToggleTitle{};  // absent hides the toggle
  std::optional<std::string> groupKey{};                // absent outside every album group
  std::string groupTitle{};
  std::optional<std::string> groupArtist{};
  bool qualifiesForApplyAll = false;
  bool eligibleForGlobalApplyAll = false;
  bool isAlreadyTagged = false;
  bool alreadyTaggedNoCover = false;
  bool coversNotLookedFor = false;  // no cover service could be asked for the row's cover
  bool isUserPick = false;
  bool isPreselectedPick = false;  // a match picked for the user by the preselection
  bool autoMatchConfident = false;
  bool isUserEdit = false;
  bool isChosenCover = false;
  bool offersKeepCover = false;
  bool keepsOwnCover = false;
  bool pickWaitsForConnection = false;
  bool hasAppleMusicLink = false;
  bool failedTagsRead = false;  // a failed row whose tags could be read
  bool replacesCover = false;
  bool consolidateWouldChange = true;
  std::optional<ReviewMatchState::ChangesCoverNote> coverNote{};
  std::optional<std::string> writeError{};
  std::optional<std::string> previewArtist{};  // the first match's artist, for "(unknown)"
  // The web link of the song the recogniser heard, when its hint carries one
  // (`hasAppleMusicLink`); the row's store badge opens it.
  std::optional<std::string> storeLink{};

  friend bool operator==(const ReviewDisplay&, const ReviewDisplay&) = default;

  // Derived texts and decisions of the row views.
  bool isResolved() const;
  bool isSetAside() const;
  // The row's reason replaces its artist line.
  bool reasonUnderTitle() const;
  // The reason is shown in full inside the row.
  bool reasonShownInRow() const;
  // None: no limit.
  std::optional<std::int64_t> reasonLineLimit() const;
  std::string matchColumnText() const;
  std::string effectiveArtist() const;
  std::string subtitleAfterArtist() const;
  std::string subtitleText() const;
  // The music databases found nothing and the user has not acted.
  bool showsNoMatch() const;
  std::string badgeLabel() const;
  std::optional<std::string> pillTooltip() const;
  std::optional<std::string> pillHelp() const;
  std::string alreadyTaggedTooltip() const;
  std::string applyTooltip() const;
  std::string actionTitle() const;
  bool canEditTags() const;
  bool showsAppleMusicLink() const;
  bool showsReplacedCover() const;

  // Up to two upper-cased initials of the artist (or of the title when the
  // artist is empty or unknown), "?" when there is no letter or number.
  static std::string monogramFor(std::string_view artist, std::string_view title);

  // The least share of the line the artist keeps.
  static constexpr double artistFloor = 0.4;
  // Splits one line of `available` points between the artist and the rest
  // of the subtitle: (artist width, rest width).
  static std::pair<double, double> artistFirstWidths(double artist, double rest, double available);

  // A copy with other cover pictures. `own` given replaces the file's cover
  // and drops its key; `replacing` true marks the copy as replacing a cover.
  ReviewDisplay withArtwork(std::optional<Bytes> artwork, std::optional<Bytes> own,
                            bool replacing) const;
};

}  // namespace orv
