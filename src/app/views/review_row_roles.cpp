/*
 * Turns a row's display, or an album header, into the small value structs that the list hands to
 * its delegates, with wording, colours and visibility already decided. The functions do not depend
 * on each other's results, apart from the picker helpers, so each part of a row can be computed
 * alone. `thumb` also needs the thumbnail store, which turns picture data and keys into sources.
 * Optional fields are tested before they are read, and an absent one becomes an empty text, an
 * invalid variant or a 0, depending on the field.
 */
#include "views/review_row_roles.h"

#include <QUrl>

#include "support/numbers.h"
#include "views/review_colors.h"
#include "views/review_fonts.h"
#include "views/thumbnail_store.h"

namespace orv::RowRoles {
namespace {

// The size is passed along because a string view need not end in a null character.
QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An absent text becomes an invalid variant, which keeps it apart from a text that is present but
// empty.
QVariant optionalText(const std::optional<std::string>& text) {
  return text ? QVariant(qt(*text)) : QVariant();
}

std::string tracks(std::int64_t n) {
  // Only 1 takes the singular: 0 gives "0 tracks".
  return numbers::format(n) + (n == 1 ? " track" : " tracks");
}

constexpr std::string_view kPickOne = "Confirm this match to enable Apply";
constexpr std::string_view kPickMany =
    "Choose the correct match/album for this track - picking confirms it and enables Apply";

}  // namespace

HeaderValue header(const ReviewHeader& h, bool journalAvailable) {
  const std::string shownTitle = h.title.empty() ? "Other" : h.title;
  QVariantList ids;
  if (h.trackIDs) {
    // The type is spelled out because std::int64_t and qint64 can be different C++ types of the
    // same size, and the variant should hold the Qt one.
    for (std::int64_t id : *h.trackIDs) ids.push_back(QVariant::fromValue<qint64>(id));
  }
  const std::int64_t n = h.applyAllCount;
  HeaderValue v;
  v.title = qt(shownTitle);
  v.count = qt(tracks(h.trackCount));
  v.accessible = qt(shownTitle + ", " + tracks(h.trackCount));
  v.showConsolidate = h.canConsolidate();
  v.consolidateHelp =
      qt("Set one album name, album artist, compilation flag, and disc total across all " +
         numbers::format(h.trackCount) +
         " files - you review before applying, and every change is undoable");
  // Both conditions count: with 5 songs ready but no journal available, the button stays hidden.
  v.showApply = n > 0 && journalAvailable;
  v.applyTitle = qt("Apply " + numbers::format(n));
  // With n = 3 and a list of track ids this reads "Apply the 3 matched tracks of this album in To
  // review (each is fully undoable)"; with n = 1 and no list, "Apply the 1 matched track in this
  // album (each is fully undoable)".
  v.applyHelp = qt("Apply the " + numbers::format(n) + " matched track" + (n == 1 ? "" : "s") +
                   " " + (h.trackIDs ? "of this album in To review" : "in this album") +
                   " (each is fully undoable)");
  v.groupKey = optionalText(h.groupKey);
  // No list and an empty list stay distinct: the first is an invalid variant, the second a list of
  // length 0.
  v.trackIds = h.trackIDs ? QVariant(ids) : QVariant();
  return v;
}

QString title(const ReviewDisplay& d) {
  return qt(d.title);
}

bool titleDim(const ReviewDisplay& d) {
  return d.isSetAside() || d.artist == ReviewDisplay::unknownArtist;
}

SubtitleValue subtitle(const ReviewDisplay& d) {
  const std::string after = d.subtitleAfterArtist();
  // Red needs both a failed state and the reason standing under the title; a failed row whose
  // reason is not there keeps the secondary colour.
  const bool red = d.state == ReviewMatchState::failed && d.reasonUnderTitle();
  SubtitleValue v;
  v.lines = 1;
  if (d.reasonUnderTitle()) {
    const auto limit = d.reasonLineLimit();
    // A reason without a line limit is passed on as 0, while an ordinary subtitle keeps the single
    // line set above.
    v.lines = limit ? static_cast<int>(*limit) : 0;
  }
  v.text = qt(d.subtitleText());
  v.artist = qt(d.effectiveArtist());
  v.after = qt(after);
  // Wrapping is allowed only when nothing follows the artist.
  v.wraps = after.empty();
  v.color = red ? ReviewColors::red() : ReviewColors::textSecondary();
  return v;
}

ChangeValue change(const ReviewDisplay& d) {
  const DiffLine::Content c = DiffLine::content(d);
  // The kind's enum value is the index into this table, so the words must stand in the order of
  // the enumerators, and a new kind needs its word at the matching place.
  static const char* const kKinds[] = {"error", "changes", "reason", "note", "none"};
  ChangeValue v;
  v.kind = QString::fromLatin1(kKinds[static_cast<int>(c.kind)]);
  v.wordings = QVariant::fromValue(DiffLine::Wordings{c.candidates});
  v.text = qt(c.text);
  v.lines = c.lineLimit ? static_cast<int>(*c.lineLimit) : 0;
  v.tooltip = qt(c.tooltip);
  v.spoken = qt(c.spoken);
  return v;
}

PillValue pill(const ReviewDisplay& d) {
  const std::string label = d.badgeLabel();
  const std::optional<std::string> tip = d.pillHelp();
  PillValue v;
  v.alreadyTagged = d.isAlreadyTagged;
  v.color = qtColor(d.state.pillColor());
  v.label = qt(label);
  if (d.confidencePercent) v.percent = qt(numbers::format(*d.confidencePercent) + "%");
  v.hasTip = tip.has_value();
  if (tip) v.tip = qt(*tip);
  // The hint is filled only when the tip says something other than the label, so the same words
  // are not given twice.
  if (tip && *tip != label) v.hint = qt(*tip);
  return v;
}

std::string pickerFullLabel(const ReviewDisplay& d) {
  // A missing album and an empty one both fall back to "Choose match".
  return d.album && !d.album->empty() ? *d.album : "Choose match";
}

std::string pickerLabel(const ReviewDisplay& d) {
  return ReviewFonts::fitted(pickerFullLabel(d), pickerFontPixels, 500, pickerLabelLimit);
}

PickerValue picker(const ReviewDisplay& d) {
  PickerValue v;
  // With nothing to choose from there is no menu: the column shows its text, or a spacer when that
  // text is empty too. The label, tooltip and hint are left unset.
  if (d.candidates.empty()) {
    const std::string column = d.matchColumnText();
    v.mode = column.empty() ? QStringLiteral("spacer") : QStringLiteral("text");
    v.text = qt(column);
    return v;
  }
  const std::string full = pickerFullLabel(d);
  const std::string sentence(d.candidates.size() == 1 ? kPickOne : kPickMany);
  const std::string fitted = pickerLabel(d);
  v.mode = QStringLiteral("menu");
  v.label = qt(fitted);
  // When the label had to be shortened, the tooltip starts with the full album name on a line of
  // its own; otherwise it holds just the sentence.
  v.tooltip = qt(fitted == full ? sentence : full + "\n" + sentence);
  v.hint = qt(sentence);
  v.accessible = qt("Match: " + full);
  v.picked = d.pickedIndex;
  return v;
}

ActionValue action(const ReviewDisplay& d) {
  ActionValue v;
  // The order of the tests ranks the states: a row that is both applied and skipped shows
  // "Applied", and a skipped row that is also set aside offers "Unskip".
  if (d.isApplied) {
    v.kind = QStringLiteral("applied");
    v.label = QStringLiteral("Applied");
    v.help = qt(d.statusLine.value_or("Applied - undoable from the Undo button"));
  } else if (d.isSkipped) {
    v.kind = QStringLiteral("unskip");
    v.label = QStringLiteral("Unskip");
    v.enabled = true;
    v.help = QStringLiteral("Restore this skipped row");
  } else if (d.isSetAside()) {
    v.kind = QStringLiteral("dismiss");
    v.label = QStringLiteral("Dismiss");
    v.enabled = true;
    v.help = d.state == ReviewMatchState::possiblyNonMusic
                 ? QStringLiteral(
                       "Dismiss - set this file aside as non-music (nothing is "
                       "changed; dismiss to treat it as a normal unmatched file)")
                 : QStringLiteral("Dismiss this unmatched file");
  } else {
    v.kind = QStringLiteral("apply");
    // The "Loading" label does not disable the control by itself; `canApply` alone decides that.
    v.label = d.artworkFetchInFlight ? QStringLiteral("Loading\u2026") : QStringLiteral("Apply");
    v.enabled = d.canApply;
    v.help = qt(d.applyTooltip());
  }
  return v;
}

ControlsValue controls(const ReviewDisplay& d) {
  ControlsValue v;
  v.canEdit = d.canEditTags();
  // These are the same three tests as in `action`, so Skip appears exactly on the rows whose main
  // control is of the "apply" kind. A state added there belongs here as well.
  v.showSkip = !d.isApplied && !d.isSkipped && !d.isSetAside();
  return v;
}

bool isWebLink(const std::string& link) {
  const QUrl url(qt(link), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // A host is required besides the scheme, so text that merely starts like a web address is
  // refused, as are file and mail links.
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

OverridesValue overrides(const ReviewDisplay& d) {
  OverridesValue v;
  // The link is tested for presence before it is dereferenced, and `v.store` then guards the
  // second read below.
  v.store = d.showsAppleMusicLink() && d.storeLink && isWebLink(*d.storeLink);
  v.shown = d.sourceBadge || d.albumOverrideTitle || d.compilationToggleTitle;
  if (d.sourceBadge) v.badge = qt(*d.sourceBadge);
  if (d.albumOverrideTitle) v.album = qt(*d.albumOverrideTitle);
  if (d.compilationToggleTitle) v.compilation = qt(*d.compilationToggleTitle);
  if (v.store) v.storeLink = qt(*d.storeLink);
  return v;
}

ThumbValue thumb(const ReviewDisplay& d, ThumbnailStore& store) {
  const QString main = store.sourceFor(d.artworkPNG, d.artworkKey);
  const QString own = store.sourceFor(d.currentArtworkPNG, d.currentArtworkKey);
  ThumbValue v;
  v.main = main;
  v.fallback = own;
  // Here both pictures are shown: the new cover keeps the main place and the file's own goes to
  // the corner.
  if (d.showsReplacedCover()) {
    v.corner = own;
    v.tip = d.isChosenCover ? QStringLiteral(
                                  "The cover you chose - replaces the file's own picture, shown "
                                  "small in the corner")
                            : QStringLiteral(
                                  "Proposed cover art - replaces the file's own picture, shown "
                                  "small in the corner");
    v.shortTip = d.isChosenCover ? QStringLiteral("The cover you chose")
                                 : QStringLiteral("Proposed cover art");
  } else if (!main.isEmpty()) {
    v.tip = d.isChosenCover ? QStringLiteral("The cover you chose")
                            : QStringLiteral("Proposed cover art");
    v.shortTip = v.tip;
  } else {
    // Without a proposed cover the file's own picture moves to the main place. The fallback is
    // cleared so that the picture does not stand in for itself.
    v.main = own;
    v.fallback.clear();
    v.tip = v.fallbackTip;
    v.shortTip = v.tip;
  }
  // Pictures without a key are decoded anew each time, never kept.
  v.cached = (d.artworkKey || !d.artworkPNG) && (d.currentArtworkKey || !d.currentArtworkPNG);
  return v;
}

bool editable(const ReviewDisplay& d) {
  return d.canEditTags();
}

}  // namespace orv::RowRoles
