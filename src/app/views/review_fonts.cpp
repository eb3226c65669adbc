#include "views/review_fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <map>
#include <tuple>

#include "review/label_fit.h"
#include "review/review_display.h"

namespace orv {
namespace {

QString viewText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Fonts are sized in points, converted from pixels at the screen's logical
// resolution, because QFont keeps only whole pixel sizes: 11.5 stays 11.5.
double logicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  return dpi > 0 ? dpi : 96.0;
}

}  // namespace

QFont ReviewFonts::make(double pixels, int weight, bool italic) {
  // The window uses a handful of fonts; each is made once (on the interface
  // thread, like every caller).
  struct Key {
    double pixels;
    int weight;
    bool italic;
    bool operator<(const Key& o) const {
      return std::tie(pixels, weight, italic) < std::tie(o.pixels, o.weight, o.italic);
    }
  };
  static std::map<Key, QFont> made;
  const Key key{pixels, weight, italic};
  if (auto found = made.find(key); found != made.end()) return found->second;
  QFont font = QGuiApplication::font();
  font.setPointSizeF(pixels * 72.0 / logicalDpi());
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(italic);
  font.setStrikeOut(false);
  font.setUnderline(false);
  // Half pixels stay half pixels, in QML texts and painted lines alike.
  font.setHintingPreference(QFont::PreferNoHinting);
  made.emplace(key, font);
  return font;
}

const QFontMetricsF& ReviewFonts::metrics(double pixels, int weight, bool italic) {
  struct Key {
    double pixels;
    int weight;
    bool italic;
    bool operator<(const Key& o) const {
      return std::tie(pixels, weight, italic) < std::tie(o.pixels, o.weight, o.italic);
    }
  };
  static std::map<Key, QFontMetricsF> made;
  const Key key{pixels, weight, italic};
  if (auto found = made.find(key); found != made.end()) return found->second;
  return made.emplace(key, QFontMetricsF(make(pixels, weight, italic))).first->second;
}

double ReviewFonts::widthOf(std::string_view text, const QFont& font) {
  return QFontMetricsF(font).horizontalAdvance(viewText(text));
}

std::string ReviewFonts::fitted(std::string_view text, const QFont& font, double width) {
  const QFontMetricsF metrics(font);
  return LabelFit::fitted(
      text, [&metrics](std::string_view part) { return metrics.horizontalAdvance(viewText(part)); },
      width);
}

std::string ReviewFonts::fitted(std::string_view text, double pixels, int weight, double width) {
  const QFontMetricsF& m = metrics(pixels, weight, false);
  return LabelFit::fitted(
      text, [&m](std::string_view part) { return m.horizontalAdvance(viewText(part)); }, width);
}

QFont ReviewFonts::font(double pixels, int weight, bool italic, bool struck, double spacing) const {
  QFont font = make(pixels, weight, italic);
  font.setStrikeOut(struck);
  if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

double ReviewFonts::width(const QString& text, double pixels, int weight, bool italic) const {
  return metrics(pixels, weight, italic).horizontalAdvance(text);
}

QString ReviewFonts::fit(const QString& text, double pixels, int weight, double width) const {
  const QFontMetricsF& m = metrics(pixels, weight, false);
  if (m.horizontalAdvance(text) <= width) return text;
  return QString::fromStdString(fitted(text.toStdString(), pixels, weight, width));
}

QVariantMap ReviewFonts::artistFirst(const QString& artist, const QString& rest, double pixels,
                                     double width) const {
  const QFontMetricsF& m = metrics(pixels, QFont::Normal, false);
  const auto [a, b] = ReviewDisplay::artistFirstWidths(m.horizontalAdvance(artist),
                                                       m.horizontalAdvance(rest), width);
  return {{"artist", a}, {"rest", b}};
}

}  // namespace orv
