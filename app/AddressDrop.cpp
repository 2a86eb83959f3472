/*
 * Filters the events of the watched widgets and turns drops and pastes into address lists for a
 * callback. Drags are accepted only when AddressesIn finds something in them, so the user sees
 * beforehand whether a drop will be taken. Returning true ends an event here; false leaves it to
 * the widget.
 */
#include "app/AddressDrop.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>

#include "app/AddressIntake.h"

namespace fenk {

// As a child of the window, the filter is deleted together with it.
CAddressDrop::CAddressDrop(QWidget& window, QWidget& albumList, Take take)
    : QObject(&window), m_albumList(albumList), m_fnTake(std::move(take)) {
  AlsoWatch(window);
  m_albumList.installEventFilter(this);
}

void CAddressDrop::AlsoWatch(QWidget& widget) {
  // Without this flag Qt would not deliver drag events to the widget, and the filter would see
  // none.
  widget.setAcceptDrops(true);
  widget.installEventFilter(this);
}

bool CAddressDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // A drag from inside the window (a thumbnail, an album) is no address for it.
      if (drag->source() == nullptr && drag->mimeData() != nullptr &&
          !AddressesIn(*drag->mimeData()).isEmpty()) {
        drag->acceptProposedAction();
        return true;
      }
      return false;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList addresses = drop->source() == nullptr && drop->mimeData() != nullptr
                                        ? AddressesIn(*drop->mimeData())
                                        : QStringList();
      if (addresses.isEmpty()) {
        return false;
      }
      drop->acceptProposedAction();
      m_fnTake(addresses);
      return true;
    }
    case QEvent::KeyPress: {
      if (watched != &m_albumList ||
          !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        return false;
      }
      const QMimeData* clipboard = QApplication::clipboard()->mimeData();
      const QStringList addresses = clipboard != nullptr ? AddressesIn(*clipboard) : QStringList();
      if (!addresses.isEmpty()) {
        m_fnTake(addresses);
      }
      // A paste is consumed even when the clipboard holds no address, so the list itself does not
      // act on it.
      return true;
    }
    default:
      return false;
  }
}

}  // namespace fenk
