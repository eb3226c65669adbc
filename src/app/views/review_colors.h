#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

#include "review/review_palette.h"

namespace orv {

inline QColor qtColor(RgbColor c) {
  return QColor(c.red, c.green, c.blue);
}

// The review palette as QML reads it. The window is always dark: nothing
// here follows the system's appearance.
class ReviewColors : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor page READ page CONSTANT)
  Q_PROPERTY(QColor panel READ panel CONSTANT)
  Q_PROPERTY(QColor control READ control CONSTANT)
  Q_PROPERTY(QColor thumbTint READ thumbTint CONSTANT)
  Q_PROPERTY(QColor hairline READ hairline CONSTANT)
  Q_PROPERTY(QColor tabRule READ tabRule CONSTANT)
  Q_PROPERTY(QColor groupMark READ groupMark CONSTANT)
  Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
  Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
  Q_PROPERTY(QColor textTertiary READ textTertiary CONSTANT)
  Q_PROPERTY(QColor accent READ accent CONSTANT)
  Q_PROPERTY(QColor accentHi READ accentHi CONSTANT)
  Q_PROPERTY(QColor green READ green CONSTANT)
  Q_PROPERTY(QColor amber READ amber CONSTANT)
  Q_PROPERTY(QColor red READ red CONSTANT)
  Q_PROPERTY(QColor blue READ blue CONSTANT)
  // The light fill of the word-mark's first letters.
  Q_PROPERTY(QColor wordmarkLight READ wordmarkLight CONSTANT)

 public:
  explicit ReviewColors(QObject* parent = nullptr) : QObject(parent) {}

  static QColor page() { return qtColor(ReviewPalette::page); }
  static QColor panel() { return qtColor(ReviewPalette::panel); }
  static QColor control() { return qtColor(ReviewPalette::control); }
  static QColor thumbTint() { return qtColor(ReviewPalette::thumbTint); }
  static QColor hairline() { return qtColor(ReviewPalette::hairline); }
  static QColor tabRule() { return qtColor(ReviewPalette::tabRule); }
  static QColor groupMark() { return qtColor(ReviewPalette::groupMark); }
  static QColor textPrimary() { return qtColor(ReviewPalette::textPrimary); }
  static QColor textSecondary() { return qtColor(ReviewPalette::textSecondary); }
  static QColor textTertiary() { return qtColor(ReviewPalette::textTertiary); }
  static QColor accent() { return qtColor(ReviewPalette::accent); }
  static QColor accentHi() { return qtColor(ReviewPalette::accentHi); }
  static QColor green() { return qtColor(ReviewPalette::green); }
  static QColor amber() { return qtColor(ReviewPalette::amber); }
  static QColor red() { return qtColor(ReviewPalette::red); }
  static QColor blue() { return qtColor(ReviewPalette::blue); }
  static QColor wordmarkLight() { return QColor(0xF8, 0xF3, 0xF3); }
};

}  // namespace orv
