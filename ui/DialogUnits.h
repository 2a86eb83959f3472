// Dialog units: dialogs are laid out in units of the dialog font, a quarter of its average
// character width across and an eighth of its height down, so a layout keeps its proportions
// with whatever font the desktop gives.
#pragma once

#include <QRect>
#include <QSize>

class QLabel;
class QString;
class QWidget;

namespace fenk {

class DialogUnits {
 public:
  // The units of `dialog`'s font, never smaller than those of the font the layouts were drawn
  // for (6 by 13 pixels).
  explicit DialogUnits(const QWidget& dialog);
  DialogUnits(int baseX, int baseY) : m_nBaseX(baseX), m_nBaseY(baseY) {}

  int X(int units) const { return (units * m_nBaseX + 2) / 4; }
  int Y(int units) const { return (units * m_nBaseY + 4) / 8; }
  QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }
  QRect Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
  }

  int BaseX() const { return m_nBaseX; }
  int BaseY() const { return m_nBaseY; }

 private:
  int m_nBaseX;
  int m_nBaseY;
};

// A label at `rect`, widened when its text needs more room than the layout gave it.
QLabel* PlaceLabel(QWidget& parent, const QString& text, const QRect& rect);

}  // namespace fenk
