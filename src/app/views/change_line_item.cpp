#include "views/change_line_item.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "views/diff_line.h"
#include "views/review_colors.h"
#include "views/review_fonts.h"

namespace orv {

ChangeLineItem::ChangeLineItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setImplicitHeight(ReviewFonts::metrics(fontPixels, QFont::Normal, false).height());
  setAntialiasing(true);
}

void ChangeLineItem::setWordings(const QVariant& wordings) {
  if (wordings == wordings_) return;
  wordings_ = wordings;
  lines_.clear();
  for (const DiffLine::Rendering& candidate : wordings.value<DiffLine::Wordings>().candidates) {
    std::vector<Segment> line;
    for (const DiffLine::Segment& s : candidate.segments) {
      Segment segment{QString::fromStdString(s.text), qtColor(DiffLine::colorOf(s.tone)), s.struck,
                      s.italic, 0};
      segment.width = ReviewFonts::metrics(fontPixels, QFont::Normal, segment.italic)
                          .horizontalAdvance(segment.text);
      line.push_back(std::move(segment));
    }
    lines_.push_back(std::move(line));
  }
  emit wordingsChanged();
  choose();
}

void ChangeLineItem::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickPaintedItem::geometryChange(now, before);
  if (now.width() != before.width()) choose();
}

void ChangeLineItem::choose() {
  int chosen = lines_.empty() ? -1 : static_cast<int>(lines_.size()) - 1;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    double total = 0;
    for (const Segment& s : lines_[i]) total += s.width;
    if (total <= width()) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  if (chosen != chosen_) {
    chosen_ = chosen;
    emit chosenChanged();
  }
  update();
}

void ChangeLineItem::paint(QPainter* painter) {
  if (chosen_ < 0) return;
  const std::vector<Segment>& line = lines_[static_cast<std::size_t>(chosen_)];
  double tail = 0;
  for (std::size_t i = 1; i < line.size(); ++i) tail += line[i].width;
  double x = 0;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double screenDpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  const double baseline = ReviewFonts::metrics(fontPixels, QFont::Normal, false).ascent();
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Segment& s = line[i];
    QFont font = ReviewFonts::make(fontPixels, QFont::Normal, s.italic);
    // Sized for the screen: drawn at the same pixel size on the item's
    // picture, whatever resolution that picture reports.
    font.setPointSizeF(font.pointSizeF() * screenDpi / painter->device()->logicalDpiY());
    font.setStrikeOut(s.struck);
    painter->setFont(font);
    painter->setPen(s.color);
    QString text = s.text;
    double w = s.width;
    // Only the last wording can be too wide: its first part gives way.
    if (i == 0 && s.width + tail > width()) {
      w = std::max(0.0, width() - tail);
      text = ReviewFonts::metrics(fontPixels, QFont::Normal, s.italic)
                 .elidedText(s.text, Qt::ElideRight, w);
    }
    painter->drawText(QPointF(x, baseline), text);
    x += w;
  }
}

}  // namespace orv
