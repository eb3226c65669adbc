#include "views/icon_provider.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include "views/review_colors.h"

namespace orv {
namespace {

// The freedesktop names of the symbols.
QString themeName(const QString& name) {
  if (name == QLatin1String("note")) return QStringLiteral("audio-x-generic-symbolic");
  if (name == QLatin1String("notelist")) return QStringLiteral("view-list-symbolic");
  if (name == QLatin1String("check")) return QStringLiteral("object-select-symbolic");
  if (name == QLatin1String("checkcircle")) return QStringLiteral("emblem-ok-symbolic");
  if (name == QLatin1String("checkcirclefill")) return QStringLiteral("emblem-ok-symbolic");
  if (name == QLatin1String("chevron")) return QStringLiteral("pan-down-symbolic");
  if (name == QLatin1String("warning")) return QStringLiteral("dialog-warning-symbolic");
  if (name == QLatin1String("pencil")) return QStringLiteral("document-edit-symbolic");
  return {};
}

void note(QPainter& p, double s, double x, double y) {
  // A quaver: head, stem and flag.
  p.drawEllipse(QRectF(x + s * 0.18, y + s * 0.62, s * 0.36, s * 0.28));
  p.drawRect(QRectF(x + s * 0.47, y + s * 0.12, s * 0.08, s * 0.65));
  QPainterPath flag;
  flag.moveTo(x + s * 0.55, y + s * 0.12);
  flag.cubicTo(x + s * 0.62, y + s * 0.28, x + s * 0.86, y + s * 0.30, x + s * 0.80, y + s * 0.52);
  flag.cubicTo(x + s * 0.76, y + s * 0.38, x + s * 0.66, y + s * 0.34, x + s * 0.55, y + s * 0.32);
  flag.closeSubpath();
  p.drawPath(flag);
}

}  // namespace

IconProvider::IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconProvider::drawn(const QString& name, const QColor& color, int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = side;
  QPen pen(color, std::max(1.0, s * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  if (name == QLatin1String("appicon")) {
    QLinearGradient fill(0, 0, s, s);
    fill.setColorAt(0, ReviewColors::accentHi());
    fill.setColorAt(1, ReviewColors::accent().darker(160));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8), s * 0.18, s * 0.18);
    p.setBrush(ReviewColors::wordmarkLight());
    note(p, s * 0.56, s * 0.2, s * 0.2);
  } else if (name == QLatin1String("note")) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    note(p, s, 0, 0);
  } else if (name == QLatin1String("notelist")) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int i = 0; i < 3; ++i)
      p.drawRect(QRectF(s * 0.08, s * (0.18 + i * 0.2), s * 0.42, s * 0.07));
    note(p, s * 0.6, s * 0.42, s * 0.32);
  } else if (name == QLatin1String("check")) {
    p.setPen(pen);
    p.drawPolyline(QPolygonF({{s * 0.18, s * 0.52}, {s * 0.42, s * 0.76}, {s * 0.84, s * 0.26}}));
  } else if (name == QLatin1String("checkcircle") || name == QLatin1String("checkcirclefill")) {
    const bool filled = name == QLatin1String("checkcirclefill");
    pen.setWidthF(std::max(1.0, s * 0.08));
    p.setPen(filled ? Qt::NoPen : pen);
    p.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    QPen mark = pen;
    if (filled) mark.setColor(ReviewColors::page());
    p.setPen(mark);
    p.drawPolyline(QPolygonF({{s * 0.3, s * 0.52}, {s * 0.45, s * 0.67}, {s * 0.72, s * 0.36}}));
  } else if (name == QLatin1String("chevron")) {
    pen.setWidthF(std::max(1.0, s * 0.16));
    p.setPen(pen);
    p.drawPolyline(QPolygonF({{s * 0.2, s * 0.36}, {s * 0.5, s * 0.66}, {s * 0.8, s * 0.36}}));
  } else if (name == QLatin1String("warning")) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF({{s * 0.5, s * 0.06}, {s * 0.96, s * 0.9}, {s * 0.04, s * 0.9}}));
    p.setBrush(ReviewColors::panel());
    p.drawRect(QRectF(s * 0.46, s * 0.34, s * 0.08, s * 0.3));
    p.drawEllipse(QRectF(s * 0.45, s * 0.7, s * 0.1, s * 0.1));
  } else if (name == QLatin1String("pencil")) {
    p.setPen(pen);
    p.drawLine(QPointF(s * 0.22, s * 0.78), QPointF(s * 0.78, s * 0.22));
    p.drawLine(QPointF(s * 0.14, s * 0.86), QPointF(s * 0.26, s * 0.82));
  }
  return image;
}

QImage IconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  const QString name = id.section(QLatin1Char('/'), 0, 0);
  const QColor color(QLatin1Char('#') + id.section(QLatin1Char('/'), 1, 1));
  const int side = std::max(8, std::max(requestedSize.width(), requestedSize.height()));
  QImage image;
  const QString theme = themeName(name);
  if (!theme.isEmpty() && QIcon::hasThemeIcon(theme)) {
    // A symbolic icon is a shape: draw it in the window's colour.
    image = QIcon::fromTheme(theme)
                .pixmap(side, side)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color.isValid() ? color : Qt::white);
  }
  if (image.isNull()) image = drawn(name, color.isValid() ? color : Qt::white, side);
  if (size) *size = image.size();
  return image;
}

}  // namespace orv
