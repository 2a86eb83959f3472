// Lets the user hand the window addresses without the address box: a link dropped anywhere on
// the window, or addresses pasted (Ctrl+V) into the album list, go to the address intake.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QWidget;

namespace fenk {

class CAddressDrop : public QObject {
  Q_OBJECT

 public:
  using Take = std::function<void(const QStringList& addresses)>;

  // Watches `window` (and the widgets added with AlsoWatch) for drops, `albumList` for pastes.
  CAddressDrop(QWidget& window, QWidget& albumList, Take take);

  // A child widget that would take drops itself (a view's viewport): its drops come here too.
  void AlsoWatch(QWidget& widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& m_albumList;
  Take m_fnTake;
};

}  // namespace fenk
