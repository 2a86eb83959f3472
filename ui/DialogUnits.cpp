/*
 * Measures a dialog's font for the base units and places labels that grow to fit their text.
 */
#include "ui/DialogUnits.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <algorithm>

namespace fenk {

DialogUnits::DialogUnits(const QWidget& dialog) {
  const QFontMetrics metrics(dialog.font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The 52 letters over 26 give twice the average width; adding 1 before halving rounds up: 390
  // gives 15, then 8.
  const int average = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  m_nBaseX = std::max(6, average);
  m_nBaseY = std::max(13, metrics.height());
}

QLabel* PlaceLabel(QWidget& parent, const QString& text, const QRect& rect) {
  auto* label = new QLabel(text, &parent);
  label->setGeometry(rect);
  const QSize wanted = label->sizeHint();
  label->resize(std::max(rect.width(), wanted.width()), std::max(rect.height(), wanted.height()));
  return label;
}

}  // namespace fenk
