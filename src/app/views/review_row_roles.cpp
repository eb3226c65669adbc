#include "views/review_row_roles.h"

#include <QUrl>

#include "support/numbers.h"
#include "views/review_colors.h"
#include "views/review_fonts.h"
#include "views/thumbnail_store.h"

namespace orv::RowRoles {
namespace {

QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant optionalText(const std::optional<std::string>& text) {
  return text ? QVariant(qt(*text)) : QVariant();
}

std::string tracks(std::int64_t n) {
  return numbers::format(n) + (n == 1 ? " track" : " tracks");
}

constexpr std::string_view kPickOne = "Confirm this match to enable Apply";
constexpr std::string_view kPickMany =
    "Choose the correct match/album for this track - picking confirms it and enables Apply";

}  // namespace

QVariantMap header(const ReviewHeader& h, bool journalAvailable) {
  const std::string shownTitle = h.title.empty() ? "Other" : h.title;
  QVariantList ids;
  if (h.trackIDs) {
    for (std::int64_t id : *h.trackIDs) ids.push_back(QVariant::fromValue<qint64>(id));
  }
  const std::int64_t n = h.applyAllCount;
  return {
      {"title", qt(shownTitle)},
      {"count", qt(tracks(h.trackCount))},
      {"accessible", qt(shownTitle + ", " + tracks(h.trackCount))},
      {"showConsolidate", h.canConsolidate()},
      {"consolidateHelp",
       qt("Set one album name, album artist, compilation flag, and disc total across all " +
          numbers::format(h.trackCount) +
          " files - you review before applying, and every change is undoable")},
      {"showApply", n > 0 && journalAvailable},
      {"applyTitle", qt("Apply " + numbers::format(n))},
      {"applyHelp", qt("Apply the " + numbers::format(n) + " matched track" + (n == 1 ? "" : "s") +
                       " " + (h.trackIDs ? "of this album in To review" : "in this album") +
                       " (each is fully undoable)")},
      {"groupKey", optionalText(h.groupKey)},
      {"trackIds", h.trackIDs ? QVariant(ids) : QVariant()},
  };
}

QString title(const ReviewDisplay& d) {
  return qt(d.title);
}

bool titleDim(const ReviewDisplay& d) {
  return d.isSetAside() || d.artist == ReviewDisplay::unknownArtist;
}

QVariantMap subtitle(const ReviewDisplay& d) {
  const std::string after = d.subtitleAfterArtist();
  const bool red = d.state == ReviewMatchState::failed && d.reasonUnderTitle();
  int lines = 1;
  if (d.reasonUnderTitle()) {
    const auto limit = d.reasonLineLimit();
    lines = limit ? static_cast<int>(*limit) : 0;
  }
  return {
      {"text", qt(d.subtitleText())},
      {"artist", qt(d.effectiveArtist())},
      {"after", qt(after)},
      {"wraps", after.empty()},
      {"lines", lines},
      {"color", red ? ReviewColors::red() : ReviewColors::textSecondary()},
  };
}

QVariantList segments(const DiffLine::Rendering& rendering) {
  QVariantList out;
  for (const DiffLine::Segment& s : rendering.segments) {
    out.push_back(QVariantMap{{"t", qt(s.text)},
                              {"c", qtColor(DiffLine::colorOf(s.tone))},
                              {"s", s.struck},
                              {"i", s.italic}});
  }
  return out;
}

QVariantMap change(const ReviewDisplay& d) {
  const DiffLine::Content c = DiffLine::content(d);
  QVariantList candidates;
  for (const DiffLine::Rendering& r : c.candidates) {
    candidates.push_back(QVariantMap{{"segments", segments(r)}});
  }
  static const char* const kKinds[] = {"error", "changes", "reason", "note", "none"};
  return {
      {"kind", kKinds[static_cast<int>(c.kind)]},
      {"candidates", candidates},
      {"text", qt(c.text)},
      {"lines", c.lineLimit ? static_cast<int>(*c.lineLimit) : 0},
      {"tooltip", qt(c.tooltip)},
      {"spoken", qt(c.spoken)},
  };
}

QVariantMap pill(const ReviewDisplay& d) {
  const std::string label = d.badgeLabel();
  const std::optional<std::string> tip = d.pillHelp();
  return {
      {"alreadyTagged", d.isAlreadyTagged},
      {"color", qtColor(d.state.pillColor())},
      {"label", qt(label)},
      {"percent",
       d.confidencePercent ? qt(numbers::format(*d.confidencePercent) + "%") : QString()},
      {"hasTip", tip.has_value()},
      {"tip", tip ? qt(*tip) : QString()},
      {"hint", tip && *tip != label ? qt(*tip) : QString()},
  };
}

std::string pickerFullLabel(const ReviewDisplay& d) {
  return d.album && !d.album->empty() ? *d.album : "Choose match";
}

std::string pickerLabel(const ReviewDisplay& d) {
  return ReviewFonts::fitted(pickerFullLabel(d), ReviewFonts::make(pickerFontPixels, 500),
                             pickerLabelLimit);
}

QVariantMap picker(const ReviewDisplay& d) {
  const std::string full = pickerFullLabel(d);
  const std::string sentence(d.candidates.size() == 1 ? kPickOne : kPickMany);
  if (d.candidates.empty()) {
    const std::string column = d.matchColumnText();
    return {{"mode", column.empty() ? "spacer" : "text"}, {"text", qt(column)}};
  }
  const std::string fitted = pickerLabel(d);
  return {
      {"mode", "menu"},
      {"label", qt(fitted)},
      {"tooltip", qt(fitted == full ? sentence : full + "\n" + sentence)},
      {"hint", qt(sentence)},
      {"accessible", qt("Match: " + full)},
      {"picked", QVariant::fromValue<qint64>(d.pickedIndex)},
  };
}

QVariantMap action(const ReviewDisplay& d) {
  if (d.isApplied) {
    return {{"kind", "applied"},
            {"label", "Applied"},
            {"enabled", false},
            {"help", qt(d.statusLine.value_or("Applied - undoable from the Undo button"))}};
  }
  if (d.isSkipped) {
    return {{"kind", "unskip"},
            {"label", "Unskip"},
            {"enabled", true},
            {"help", "Restore this skipped row"}};
  }
  if (d.isSetAside()) {
    const char* help = d.state == ReviewMatchState::possiblyNonMusic
                           ? "Dismiss - set this file aside as non-music (nothing is changed; "
                             "dismiss to treat it as a normal unmatched file)"
                           : "Dismiss this unmatched file";
    return {{"kind", "dismiss"}, {"label", "Dismiss"}, {"enabled", true}, {"help", help}};
  }
  return {{"kind", "apply"},
          {"label", d.artworkFetchInFlight ? QStringLiteral("Loading\u2026") : "Apply"},
          {"enabled", d.canApply},
          {"help", qt(d.applyTooltip())}};
}

QVariantMap controls(const ReviewDisplay& d) {
  return {{"canEdit", d.canEditTags()},
          {"showSkip", !d.isApplied && !d.isSkipped && !d.isSetAside()}};
}

bool isWebLink(const std::string& link) {
  const QUrl url(qt(link), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QVariantMap overrides(const ReviewDisplay& d) {
  const bool store = d.showsAppleMusicLink() && d.storeLink && isWebLink(*d.storeLink);
  return {
      {"shown", d.sourceBadge || d.albumOverrideTitle || d.compilationToggleTitle},
      {"badge", d.sourceBadge ? qt(*d.sourceBadge) : QString()},
      {"album", d.albumOverrideTitle ? qt(*d.albumOverrideTitle) : QString()},
      {"compilation", d.compilationToggleTitle ? qt(*d.compilationToggleTitle) : QString()},
      {"store", store},
      {"storeLink", store ? qt(*d.storeLink) : QString()},
  };
}

QVariantMap thumb(const ReviewDisplay& d, ThumbnailStore& store) {
  const QString main = store.sourceFor(d.artworkPNG, d.artworkKey);
  const QString own = store.sourceFor(d.currentArtworkPNG, d.currentArtworkKey);
  QVariantMap out{{"main", main},
                  {"corner", QString()},
                  {"cached", true},
                  {"fallback", own},
                  {"fallbackTip", "Current cover art - kept as it is"}};
  if (d.showsReplacedCover()) {
    out["corner"] = own;
    out["tip"] = d.isChosenCover
                     ? "The cover you chose - replaces the file's own picture, shown small in the "
                       "corner"
                     : "Proposed cover art - replaces the file's own picture, shown small in the "
                       "corner";
    out["shortTip"] = d.isChosenCover ? "The cover you chose" : "Proposed cover art";
  } else if (!main.isEmpty()) {
    out["tip"] = d.isChosenCover ? "The cover you chose" : "Proposed cover art";
    out["shortTip"] = out["tip"];
  } else {
    out["main"] = own;
    out["fallback"] = QString();
    out["tip"] = "Current cover art - kept as it is";
    out["shortTip"] = out["tip"];
  }
  // Pictures without a key are decoded anew each time, never kept.
  out["cached"] = (d.artworkKey || !d.artworkPNG) && (d.currentArtworkKey || !d.currentArtworkPNG);
  return out;
}

QVariantMap accessible(const ReviewDisplay& d) {
  return {{"name", qt(d.title)}, {"editable", d.canEditTags()}};
}

}  // namespace orv::RowRoles
