/*
 * Draws a picture as a toolbar item at its own size, or an empty tool button in the current style
 * when the image is null.
 */
#include "app/ToolBarImage.h"

#include <QPainter>
#include <QStyleOptionToolButton>

#include "app/AppPictures.h"
#include "app/ToolBarButtons.h"

namespace fenk {

CqToolBarImage::CqToolBarImage(QWidget* parent) : CqToolBarImage(ToolBarLogoPicture(), parent) {}

CqToolBarImage::CqToolBarImage(const QImage& image, QWidget* parent)
    : QWidget(parent), m_image(image) {
  // An id of 0 still marks it as a button, unlike the -1 that ButtonId() gives for a widget
  // without one.
  SetButtonId(*this, 0);  // clicking it issues no command
  setAttribute(Qt::WA_TranslucentBackground);
}

QSize CqToolBarImage::OnCalculateSize(QSize defaultSize) const {
  return m_image.isNull() ? defaultSize : m_image.size();
}

void CqToolBarImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!m_image.isNull()) {
    // The picture alone: no highlight, no border.
    painter.drawImage(QPoint(0, 0), m_image);
    return;
  }
  // No text or icon is set, so the style draws just the frame and background of an auto-raise
  // button.
  QStyleOptionToolButton option;
  option.initFrom(this);
  option.state |= QStyle::State_AutoRaise;
  style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
}

}  // namespace fenk
