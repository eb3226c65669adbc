/*
 * Turns a row's stored flags, texts and cover bytes into the words and layout decisions its views
 * draw. Small decisions feed larger ones: whether a row is set aside, and whether its reason
 * stands under the title, settle the subtitle and the match column, while showsNoMatch settles the
 * badge and its help. Where several flags hold at once the first matching test wins, so the order
 * of the returns ranks them. Nothing here changes the row itself; withArtwork hands back an
 * altered copy.
 */
#include "review/review_display.h"

#include <algorithm>

#include "support/text.h"

namespace orv {
namespace {

constexpr std::string_view kNoDatabaseFound =
    "No music database found this song: use Edit Tags to type its details yourself.";
constexpr std::string_view kSubtitleSeparator = "  \u00B7  ";

bool present(const std::optional<std::string>& text) {
  return text && !text->empty();
}

}  // namespace

bool ReviewDisplay::isResolved() const {
  return state != ReviewMatchState::neutral;
}

bool ReviewDisplay::isSetAside() const {
  return state == ReviewMatchState::failed || state == ReviewMatchState::possiblyNonMusic;
}

bool ReviewDisplay::reasonUnderTitle() const {
  if (state == ReviewMatchState::possiblyNonMusic) return true;
  // A failed row with a known artist keeps its artist line, and its reason has to go elsewhere.
  if (state == ReviewMatchState::failed) return artist == unknownArtist;
  return false;
}

bool ReviewDisplay::reasonShownInRow() const {
  // A set-aside row with a known artist and listed changes keeps its reason in the match column
  // instead.
  return isSetAside() && statusLine && (reasonUnderTitle() || changes.empty());
}

std::optional<std::int64_t> ReviewDisplay::reasonLineLimit() const {
  if (reasonShownInRow()) return std::nullopt;
  return 1;
}

std::string ReviewDisplay::matchColumnText() const {
  // Blank because the row already shows the reason in full; the same text would otherwise appear
  // twice.
  if (reasonShownInRow()) return "";
  if (statusLine) return *statusLine;
  if (isUserEdit) return "Your typed values";
  return "No matches found";
}

std::string ReviewDisplay::effectiveArtist() const {
  if (artist != unknownArtist) return artist;
  // The preview stands in only for the unknown marker; an empty artist is returned as it is.
  return previewArtist.value_or("Needs a match");
}

std::string ReviewDisplay::subtitleAfterArtist() const {
  // The reason has taken the artist's line, so album and year must not trail after it.
  if (reasonUnderTitle()) return "";
  std::string out;
  if (present(album)) out += std::string(kSubtitleSeparator) + *album;
  if (present(year)) out += std::string(kSubtitleSeparator) + *year;
  return out;
}

std::string ReviewDisplay::subtitleText() const {
  // Without a status line this falls back to the stored artist, which can be the "(unknown)"
  // marker.
  if (reasonUnderTitle()) return statusLine.value_or(artist);
  return effectiveArtist() + subtitleAfterArtist();
}

bool ReviewDisplay::showsNoMatch() const {
  // Typing values, applying or skipping each count as having acted, so the row then gets its
  // ordinary badge.
  return state == ReviewMatchState::pickMatch && candidates.empty() && !isUserEdit && !isApplied &&
         !isSkipped;
}

std::string ReviewDisplay::badgeLabel() const {
  if (isApplied && state == ReviewMatchState::neutral) return "Not confirmed";
  if (showsNoMatch()) return "No match";
  // Stands before the plain skip test, which would also match a dismissed row and hide the
  // difference.
  if (isSkipped && isDismissed) return "Dismissed";
  if (isSkipped) return "Skipped";
  return std::string(state.pillLabel());
}

std::string ReviewDisplay::alreadyTaggedTooltip() const {
  if (alreadyTaggedNoCover && coversNotLookedFor) {
    return "This file's tags are already correct and covers could not be looked for - nothing "
           "to change";
  }
  if (alreadyTaggedNoCover) {
    return "This file's tags are already correct and no cover was found online for its album - "
           "nothing to change";
  }
  return "This file is already correctly tagged with a cover - nothing to change";
}

std::optional<std::string> ReviewDisplay::pillTooltip() const {
  // Wins over the confidence text, since a row without candidates has no match to be confident
  // about.
  if (showsNoMatch()) return std::string(kNoDatabaseFound);
  return confidenceTooltip;
}

std::optional<std::string> ReviewDisplay::pillHelp() const {
  if (isAlreadyTagged) return alreadyTaggedTooltip();
  if (showsNoMatch()) return std::string(kNoDatabaseFound);
  if (confidenceTooltip) return confidenceTooltip;
  std::string badge = badgeLabel();
  // This badge gets no help text; any other badge serves as its own help when nothing more
  // specific applies.
  if (badge == "Pending") return std::nullopt;
  return badge;
}

std::string ReviewDisplay::actionTitle() const {
  if (isApplied) return "Applied";
  // Tested before the set-aside case, so a failed row that was skipped offers the way back and not
  // "Dismiss" again.
  if (isSkipped) return "Unskip";
  if (isSetAside()) return "Dismiss";
  return "Apply";
}

std::string ReviewDisplay::applyTooltip() const {
  // A running cover fetch outranks all other reasons, and this narrower case must come before the
  // general loading text.
  if (artworkFetchInFlight && pickWaitsForConnection) {
    return "Waiting for the internet to finish this pick - Apply turns on by itself once you're "
           "back online";
  }
  if (artworkFetchInFlight) return "Loading cover art\u2026";
  // Explains a disabled button, from the most specific reason to the least; everything below
  // describes what an enabled one will do.
  if (!canApply) {
    if (isAlreadyTagged) return "Already tagged correctly - nothing to apply";
    // A preselected match stands for the user's own pick here: the row has
    // its match, only nothing to write yet.
    if (changes.empty() &&
        (state == ReviewMatchState::confident || isUserPick || isPreselectedPick)) {
      return "Nothing to apply - the tags are already right and only the cover art is missing";
    }
    if (candidates.empty()) return "No match to apply";
    return "Pick a match first";
  }
  if (isUserEdit && isChosenCover) {
    return "Apply the values you typed and the cover you chose to this file - undoable";
  }
  if (!isUserEdit && isUserPick && isChosenCover) {
    return "Apply the match you picked with the cover you chose to this file - undoable";
  }
  // all_of is true for an empty list, so the emptiness test keeps a row without changes from
  // promising to remove a duplicate.
  const bool onlyRemovesDuplicates =
      !changes.empty() &&
      std::all_of(changes.begin(), changes.end(), [](const auto& c) { return c.removesDuplicate; });
  if (!isUserEdit && !isUserPick && onlyRemovesDuplicates) {
    return "Remove the repeated copy of this file's cover art - undoable";
  }
  if (!isUserEdit && !isUserPick && isChosenCover) {
    return "Apply the cover you chose to this file - undoable";
  }
  // A pick with a chosen cover has already returned, so this note is for picks that keep the
  // match's own cover.
  if (!isUserEdit && isUserPick && !autoMatchConfident) {
    return "You've confirmed this match, so it applies even though it wasn't a confident "
           "automatic match - still fully undoable";
  }

  // What remains is typed values without a chosen cover, picks backed by a confident match, and
  // proposals the user left alone. Their sentence is put together from parts, such as "Apply the
  // match you picked (and its cover art) to this file - undoable".
  std::string head;
  if (isUserEdit && isUserPick) {
    head = "Apply the match you picked with the values you typed";
  } else if (isUserEdit) {
    head = "Apply the values you typed";
  } else if (isUserPick) {
    head = "Apply the match you picked";
  } else {
    head = "Apply the proposed tags";
  }
  const bool changesCover = std::any_of(changes.begin(), changes.end(), [](const auto& c) {
    return c.isArtworkGain || c.removesDuplicate;
  });
  std::string coverPart;
  if (changesCover) coverPart = isUserPick ? " (and its cover art)" : " (and cover art)";
  return head + coverPart + " to this file - undoable";
}

bool ReviewDisplay::canEditTags() const {
  if (isApplied || isSkipped) return false;
  // A failed row can be edited only when its tags could be read.
  if (state == ReviewMatchState::failed) return failedTagsRead;
  return state != ReviewMatchState::neutral;
}

bool ReviewDisplay::showsAppleMusicLink() const {
  return sourceBadge && hasAppleMusicLink;
}

bool ReviewDisplay::showsReplacedCover() const {
  // Both pictures must be present, since the replacement is shown as one cover against the other.
  return replacesCover && artworkPNG && currentArtworkPNG;
}

std::string ReviewDisplay::monogramFor(std::string_view artist, std::string_view title) {
  const std::string_view source = artist.empty() || artist == unknownArtist ? title : artist;
  // The first character of each of the first two words, where a word is a
  // run of letters and numbers.
  std::string initials;
  int words = 0;
  bool inWord = false;
  for (const std::string& character : text::characters(source)) {
    // Any other character ends the word, so "ab-cd ef" counts "ab" and "cd" as its first two words
    // and gives "AC".
    if (!text::isLetterOrNumber(text::firstScalar(character))) {
      inWord = false;
      continue;
    }
    if (inWord) continue;
    inWord = true;
    initials += character;
    if (++words == 2) break;
  }
  if (initials.empty()) return "?";
  return text::uppercased(initials);
}

std::pair<double, double> ReviewDisplay::artistFirstWidths(double artist, double rest,
                                                           double available) {
  if (artist + rest <= available) return {artist, rest};
  // The artist's guaranteed width is never more than it asks for: with 100 points available, an
  // artist of 80 is kept at 40 or more, while one of 20 needs just its 20.
  const double floor = std::min(artistFloor * available, artist);
  // The rest is served first and the artist gets what is left, raised to the floor. With artist
  // 80, rest 90 and 100 available, 10 is left, so the split is 40 and 60.
  double artistWidth = available - rest;
  if (artistWidth <= floor) artistWidth = floor;
  // With no artist text or no room at all, the rest takes the whole line, and a negative width
  // becomes 0.
  if (artistWidth <= 0) return {0, available <= 0 ? 0 : available};
  const double restWidth = available - artistWidth;
  return {artistWidth, restWidth <= 0 ? 0 : restWidth};
}

ReviewDisplay ReviewDisplay::withArtwork(std::optional<Bytes> artwork, std::optional<Bytes> own,
                                         bool replacing) const {
  ReviewDisplay copy = *this;
  // The comparison must come before the move below empties the argument. Equal bytes keep their
  // key; different bytes would no longer match it.
  if (artwork != artworkPNG) copy.artworkKey = std::nullopt;
  copy.artworkPNG = std::move(artwork);
  if (own) {
    copy.currentArtworkPNG = std::move(own);
    copy.currentArtworkKey = std::nullopt;
  }
  // False leaves the flag as it was, so a row already marked as replacing its cover stays marked.
  if (replacing) copy.replacesCover = true;
  return copy;
}

}  // namespace orv
