// The picture at the left of the address toolbar: a button without a command that only draws
// its image. Customisation cannot change it.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

namespace fenk {

class CqToolBarImage : public QWidget {
  Q_OBJECT

 public:
  // Loads the toolbar picture; without it the button is a plain, empty button.
  explicit CqToolBarImage(QWidget* parent = nullptr);
  // For a picture of one's own (a null image gives the plain button).
  CqToolBarImage(const QImage& image, QWidget* parent);

  // The picture's size, or `defaultSize` when there is no picture.
  QSize OnCalculateSize(QSize defaultSize) const;
  static bool IsEditable() { return false; }
  bool HasImage() const { return !m_image.isNull(); }

  QSize sizeHint() const override { return OnCalculateSize(QSize(40, 40)); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_image;
};

}  // namespace fenk
