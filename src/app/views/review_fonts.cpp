#include "views/review_fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "review/label_fit.h"
#include "review/review_display.h"

namespace orv {
namespace {

QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Fonts are sized in points, converted from pixels at the screen's logical
// resolution, because QFont keeps only whole pixel sizes: 11.5 stays 11.5.
double logicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  return dpi > 0 ? dpi : 96.0;
}

double segmentsWidth(const QVariantList& segments, double pixels, int from = 0) {
  double width = 0;
  for (int i = from; i < segments.size(); ++i) {
    const QVariantMap segment = segments[i].toMap();
    const QFont font = ReviewFonts::make(pixels, segment.value("b").toBool() ? 700 : 400,
                                         segment.value("i").toBool());
    width += QFontMetricsF(font).horizontalAdvance(segment.value("t").toString());
  }
  return width;
}

}  // namespace

QFont ReviewFonts::make(double pixels, int weight, bool italic) {
  QFont font = QGuiApplication::font();
  font.setPointSizeF(pixels * 72.0 / logicalDpi());
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(italic);
  font.setStrikeOut(false);
  font.setUnderline(false);
  return font;
}

double ReviewFonts::widthOf(std::string_view text, const QFont& font) {
  return QFontMetricsF(font).horizontalAdvance(qt(text));
}

std::string ReviewFonts::fitted(std::string_view text, const QFont& font, double width) {
  const QFontMetricsF metrics(font);
  return LabelFit::fitted(
      text, [&metrics](std::string_view part) { return metrics.horizontalAdvance(qt(part)); },
      width);
}

QFont ReviewFonts::font(double pixels, int weight, bool italic, bool struck, double spacing) const {
  QFont font = make(pixels, weight, italic);
  font.setStrikeOut(struck);
  if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

double ReviewFonts::width(const QString& text, double pixels, int weight, bool italic) const {
  return QFontMetricsF(make(pixels, weight, italic)).horizontalAdvance(text);
}

QString ReviewFonts::fit(const QString& text, double pixels, int weight, double width) const {
  return QString::fromStdString(fitted(text.toStdString(), make(pixels, weight), width));
}

QVariantMap ReviewFonts::fitLine(const QVariantList& candidates, double pixels,
                                 double width) const {
  QVariantMap answer{{"index", 0}, {"headWidth", -1.0}};
  if (candidates.isEmpty()) return answer;
  for (int i = 0; i < candidates.size(); ++i) {
    const QVariantList segments = candidates[i].toMap().value("segments").toList();
    if (segmentsWidth(segments, pixels) <= width) {
      answer["index"] = i;
      return answer;
    }
  }
  const int last = static_cast<int>(candidates.size()) - 1;
  answer["index"] = last;
  const QVariantList segments = candidates[last].toMap().value("segments").toList();
  answer["headWidth"] = std::max(0.0, width - segmentsWidth(segments, pixels, 1));
  return answer;
}

QVariantMap ReviewFonts::artistFirst(const QString& artist, const QString& rest, double pixels,
                                     double width) const {
  const QFontMetricsF metrics(make(pixels));
  const auto [a, b] = ReviewDisplay::artistFirstWidths(metrics.horizontalAdvance(artist),
                                                       metrics.horizontalAdvance(rest), width);
  return {{"artist", a}, {"rest", b}};
}

}  // namespace orv
