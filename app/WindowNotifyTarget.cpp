#include "app/WindowNotifyTarget.h"

#include <QCoreApplication>

#include "engine/Notifications.h"

namespace fenk {
namespace {

// The engine's message numbers: WMU_DOWNLOAD_LOG to WMU_DOWNLOAD_FINISHED, and the album
// list's WMU_ALBUM_SELECTED.
bool IsMessageNumber(int type) {
  return (type >= static_cast<int>(WMU_DOWNLOAD_LOG) &&
          type <= static_cast<int>(WMU_DOWNLOAD_FINISHED)) ||
         type == static_cast<int>(WMU_ALBUM_SELECTED);
}

// The numbers lie in Qt's range of user event types; registering them keeps any other part of
// the program from being handed one of them.
bool RegisterMessageTypes() {
  bool all = true;
  for (int number = WMU_DOWNLOAD_LOG; number <= static_cast<int>(WMU_DOWNLOAD_FINISHED); ++number) {
    all = QEvent::registerEventType(number) == number && all;
  }
  return QEvent::registerEventType(WMU_ALBUM_SELECTED) == WMU_ALBUM_SELECTED && all;
}

}  // namespace

std::atomic<int> CNotificationEvent::s_nLive{0};

CNotificationEvent::CNotificationEvent(Notification notification)
    : QEvent(static_cast<QEvent::Type>(notification.message)),
      m_notification(std::move(notification)) {
  RegisterTypes();
  s_nLive.fetch_add(1);
}

CNotificationEvent::~CNotificationEvent() { s_nLive.fetch_sub(1); }

bool CNotificationEvent::RegisterTypes() {
  static const bool registered = RegisterMessageTypes();
  return registered;
}

bool CNotificationEvent::IsNotificationType(int type) { return IsMessageNumber(type); }

const CNotificationEvent* CNotificationEvent::From(const QEvent* event) {
  if (event == nullptr || !IsNotificationType(event->type())) {
    return nullptr;
  }
  return dynamic_cast<const CNotificationEvent*>(event);
}

int CNotificationEvent::LiveCount() { return s_nLive.load(); }

CWindowNotifyTarget::CWindowNotifyTarget(QObject* receiver) : m_pReceiver(receiver) {}

CWindowNotifyTarget::~CWindowNotifyTarget() = default;

bool CWindowNotifyTarget::Post(Notification notification) {
  std::lock_guard lock(m_mutex);
  if (m_pReceiver == nullptr) {
    return false;
  }
  // Qt takes the event over; it deletes it after delivery or with the receiver.
  QCoreApplication::postEvent(m_pReceiver, new CNotificationEvent(std::move(notification)));
  return true;
}

void CWindowNotifyTarget::Detach() {
  std::lock_guard lock(m_mutex);
  m_pReceiver = nullptr;
}

}  // namespace fenk
