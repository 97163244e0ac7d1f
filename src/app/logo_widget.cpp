#include "logo_widget.h"

#include <QPainter>
#include <QPainterPath>

namespace kx {

LogoWidget::LogoWidget(QWidget* parent) : QWidget(parent) {
  setFixedSize(kLogoWidth, kLogoHeight);
  setAttribute(Qt::WA_TranslucentBackground);
}

void LogoWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The window's own colours, so that the logo reads on a dark palette too.
  const QColor ink = palette().color(QPalette::WindowText);
  const QColor paper = palette().color(QPalette::Window);

  // "HD" in the window's colour on a block of its text's.
  QPainterPath block;
  block.addRoundedRect(QRectF(2, 3, 44, 25), 4, 4);
  p.fillPath(block, ink);
  QFont letters = font();
  letters.setFamily(QStringLiteral("Sans Serif"));
  letters.setBold(true);
  letters.setItalic(true);
  letters.setPixelSize(19);
  p.setFont(letters);
  p.setPen(paper);
  p.drawText(QRectF(2, 3, 44, 25), Qt::AlignCenter, QStringLiteral("HD"));

  // "DVD" in the text's colour over a flat disc.
  p.setPen(QPen(ink, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(52, 20, 70, 9));
  p.setPen(ink);
  p.drawText(QRectF(50, 0, 74, 24), Qt::AlignCenter, QStringLiteral("DVD"));
}

}  // namespace kx
