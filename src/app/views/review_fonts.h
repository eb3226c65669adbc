#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QFontMetricsF>
#include <QObject>
#include <QString>
#include <QVariant>
#include <string>
#include <string_view>

namespace orv {

// The fonts of the review window and the one-line fitting of its texts.
// Sizes are device-independent pixels (the points of the design); a font is
// the system's default family at that size and weight. The views draw with
// exactly the fonts made here, and every fitting measures with them, so a
// text that is measured to fit is drawn without being cut.
class ReviewFonts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit ReviewFonts(QObject* parent = nullptr) : QObject(parent) {}

  // `weight` is a QFont::Weight (400 regular, 500 medium, 600 semibold,
  // 700 bold).
  static QFont make(double pixels, int weight = QFont::Normal, bool italic = false);
  // The metrics of that font, made once.
  static const QFontMetricsF& metrics(double pixels, int weight, bool italic);
  static double widthOf(std::string_view text, const QFont& font);
  // The text fitted into `width` with "…" at a clean place.
  static std::string fitted(std::string_view text, const QFont& font, double width);
  static std::string fitted(std::string_view text, double pixels, int weight, double width);

  // `struck`: drawn struck through (the width does not change);
  // `spacing`: pixels added between letters (negative: tighter).
  Q_INVOKABLE QFont font(double pixels, int weight = QFont::Normal, bool italic = false,
                         bool struck = false, double spacing = 0) const;
  Q_INVOKABLE double width(const QString& text, double pixels, int weight = QFont::Normal,
                           bool italic = false) const;
  Q_INVOKABLE QString fit(const QString& text, double pixels, int weight, double width) const;

  // The artist's and the rest's widths on an overlong subtitle line.
  Q_INVOKABLE QVariantMap artistFirst(const QString& artist, const QString& rest, double pixels,
                                      double width) const;
};

}  // namespace orv
