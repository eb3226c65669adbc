#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <QVariant>

namespace orv {

// Draws a song's change line: the first of its wordings that fits the
// item's width, measured and drawn with the same fonts; when none fits, the
// last one, its first part cut with "…" so that the rest stays whole. One
// item per row instead of a text per segment keeps scrolling light.
class ChangeLineItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // A DiffLine::Wordings.
  Q_PROPERTY(QVariant wordings READ wordings WRITE setWordings NOTIFY wordingsChanged)
  Q_PROPERTY(int chosen READ chosen NOTIFY chosenChanged)

 public:
  static constexpr double fontPixels = 11.5;

  explicit ChangeLineItem(QQuickItem* parent = nullptr);

  QVariant wordings() const { return wordings_; }
  void setWordings(const QVariant& wordings);
  int chosen() const { return chosen_; }
  void paint(QPainter* painter) override;

 signals:
  void wordingsChanged();
  void chosenChanged();

 protected:
  void geometryChange(const QRectF& now, const QRectF& before) override;

 private:
  struct Segment {
    QString text;
    QColor color;
    bool struck = false;
    bool italic = false;
    double width = 0;
  };
  void choose();

  QVariant wordings_;
  std::vector<std::vector<Segment>> lines_;
  int chosen_ = -1;
};

}  // namespace orv
