#include "graphical_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionButton>

namespace brenvale {
namespace {

constexpr int kBorder = 2;

}  // namespace

GraphicalButton::GraphicalButton(const QString& caption, QColor face, QWidget* parent)
    : QPushButton(caption, parent), face_(face) {
  QPalette colours = palette();
  colours.setColor(QPalette::ButtonText, Qt::black);
  colours.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::darkGray);
  setPalette(colours);
}

void GraphicalButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), face_);
  PaintBorder(painter);

  style()->drawItemText(&painter, CaptionRect(rect()),
                        Qt::AlignCenter | Qt::TextWordWrap | Qt::TextHideMnemonic, palette(),
                        isEnabled(), text(), QPalette::ButtonText);
}

// Within the face, 2 pixels clear of the border on either side.
QRect GraphicalButton::CaptionRect(const QRect& button) {
  return button.adjusted(2 * kBorder, kBorder, -2 * kBorder, -kBorder);
}

void GraphicalButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

// Bottom, right, left, top, in that order, each edge mitred where it meets a
// neighbour of another colour. The edge lit from the top left is the border
// colour lightened once more.
void GraphicalButton::PaintBorder(QPainter& painter) const {
  const QRectF r(rect());
  const qreal w = kBorder;
  const qreal x1 = r.left();
  const qreal y1 = r.top();
  const qreal x2 = r.right();  // one past the last pixel, as in QRectF
  const qreal y2 = r.bottom();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (hasFocus()) {
    painter.setBrush(Qt::black);
    painter.drawRect(QRectF(x1, y2 - w, x2 - x1, w));
    painter.drawRect(QRectF(x2 - w, y1, w, y2 - y1));
    painter.drawRect(QRectF(x1, y1, w, y2 - y1));
    painter.drawRect(QRectF(x1, y1, x2 - x1, w));
    return;
  }
  // The border colour as 8-bit RGB, as a colour name gives it.
  const QColor border = QColor::fromRgb(face_.lighter(130).rgb());
  const QColor lit = border.lighter();
  const bool sunken = isDown();
  const auto edge = [&painter](const QColor& colour, const QPolygonF& quad) {
    painter.setBrush(colour);
    painter.drawConvexPolygon(quad);
  };
  edge(sunken ? lit : border, QPolygonF({{x1 + w, y2 - w}, {x1, y2}, {x2, y2}, {x2 - w, y2 - w}}));
  edge(sunken ? lit : border, QPolygonF({{x2 - w, y1 + w}, {x2 - w, y2 - w}, {x2, y2}, {x2, y1}}));
  edge(sunken ? border : lit, QPolygonF({{x1, y1}, {x1, y2}, {x1 + w, y2 - w}, {x1 + w, y1 + w}}));
  edge(sunken ? border : lit, QPolygonF({{x1, y1}, {x1 + w, y1 + w}, {x2 - w, y1 + w}, {x2, y1}}));
}

}  // namespace brenvale
