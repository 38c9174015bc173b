/*
 * Draws the service windows' pictures with QPainter on transparent pixmaps. The faces and the
 * notice picture scale, with coordinates given as fractions of the requested size, while the two
 * icons use fixed pixel grids. Later shapes cover earlier ones, so the order of drawing matters.
 */
#include "service/widgets/service_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace ostrel::service::detail {

namespace {

QPixmap Blank(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap has undefined content; filling it also gives it the transparency that the corners
  // need.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPixmap Face(int size, const QColor& colour, bool smiling) {
  QPixmap pixmap = Blank(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // A floating-point size keeps the divisions below from being cut to whole pixels.
  const qreal s = size;
  painter.setPen(QPen(colour.darker(150), s / 16));
  painter.setBrush(colour);
  // The margin of 0.06 leaves room for half the outline, about 0.03, so the edge is not clipped.
  painter.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
  painter.setBrush(colour.darker(250));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(s * 0.31, s * 0.30, s * 0.11, s * 0.15));
  painter.drawEllipse(QRectF(s * 0.58, s * 0.30, s * 0.11, s * 0.15));
  painter.setPen(QPen(colour.darker(250), s / 14, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  QPainterPath mouth;
  if (smiling) {
    mouth.moveTo(s * 0.28, s * 0.58);
    // The control point pulls the curve halfway towards itself. As y grows downwards, the middle
    // lies at (0.58 + 0.84) / 2 = 0.71, below the ends at 0.58, which makes a smile; the other
    // branch gives 0.63 against 0.74.
    mouth.quadTo(s * 0.5, s * 0.84, s * 0.72, s * 0.58);
  } else {
    mouth.moveTo(s * 0.28, s * 0.74);
    mouth.quadTo(s * 0.5, s * 0.52, s * 0.72, s * 0.74);
  }
  painter.drawPath(mouth);
  return pixmap;
}

}  // namespace

QPixmap NoticePicture(int size) {
  QPixmap pixmap = Blank(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const QRectF envelope(s * 0.06, s * 0.2, s * 0.78, s * 0.56);
  painter.setPen(QPen(QColor(40, 70, 120), s / 30));
  painter.setBrush(QColor(235, 242, 252));
  painter.drawRoundedRect(envelope, s * 0.04, s * 0.04);
  QPainterPath flap;
  flap.moveTo(envelope.topLeft());
  // The tip of the flap lies just past the middle of the envelope, at 0.2 + 0.56 * 0.55 = 0.508 of
  // the size.
  flap.lineTo(envelope.center().x(), envelope.top() + envelope.height() * 0.55);
  flap.lineTo(envelope.topRight());
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(flap);

  // Drawn last so that it covers the envelope's lower right corner.
  const QRectF badge(s * 0.5, s * 0.5, s * 0.46, s * 0.46);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(46, 160, 67));
  painter.drawEllipse(badge);
  painter.setPen(QPen(Qt::white, s / 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const qreal cx = badge.center().x();
  // The shaft and the two strokes of the head end in the same point, where the round caps hide the
  // joints.
  painter.drawLine(QPointF(cx, badge.top() + s * 0.09), QPointF(cx, badge.bottom() - s * 0.1));
  painter.drawLine(QPointF(cx - s * 0.1, badge.bottom() - s * 0.19), QPointF(cx, badge.bottom() - s * 0.1));
  painter.drawLine(QPointF(cx + s * 0.1, badge.bottom() - s * 0.19), QPointF(cx, badge.bottom() - s * 0.1));
  return pixmap;
}

QIcon CloseIcon() {
  QPixmap pixmap = Blank(16);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(90, 90, 90), 2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(4, 4), QPointF(12, 12));
  painter.drawLine(QPointF(12, 4), QPointF(4, 12));
  return QIcon(pixmap);
}

QPixmap LikePicture(int size) { return Face(size, QColor(255, 204, 51), true); }

QPixmap DislikePicture(int size) { return Face(size, QColor(240, 128, 96), false); }

QIcon FeedbackIcon() {
  QPixmap pixmap = Blank(24);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath bubble;
  // The coordinates fit a 24 pixel square, the icon size set on the "Send" button.
  bubble.addRoundedRect(QRectF(2, 3, 20, 13), 4, 4);
  QPainterPath tail;
  // The tail begins at y 15, inside the bubble that ends at 16. The overlap lets united() merge
  // both into one outline with no line between them.
  tail.moveTo(6, 15);
  tail.lineTo(5, 21);
  tail.lineTo(12, 15.5);
  painter.setPen(QPen(QColor(30, 90, 170), 1.5));
  painter.setBrush(QColor(70, 140, 220));
  painter.drawPath(bubble.united(tail));
  painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(7, 8), QPointF(17, 8));
  painter.drawLine(QPointF(7, 11.5), QPointF(14, 11.5));
  return QIcon(pixmap);
}

}  // namespace ostrel::service::detail
