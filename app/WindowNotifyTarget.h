// The main window as the engine's notification target. A notification posted from any thread
// becomes a Qt event whose type is the message number, queued for the window's thread; the
// event owns the notification, so its payload is released whether a handler uses it or not,
// and also when Qt drops the events of a window that is gone.
#pragma once

#include <QEvent>
#include <QObject>
#include <atomic>
#include <mutex>

#include "platform/Notification.h"

namespace fenk {

class CNotificationEvent : public QEvent {
 public:
  explicit CNotificationEvent(Notification notification);
  ~CNotificationEvent() override;

  const Notification& Value() const { return m_notification; }

  // The event of a notification, or null for any other event.
  static const CNotificationEvent* From(const QEvent* event);
  // Registers the message numbers as Qt event types (once); false when one was taken.
  static bool RegisterTypes();
  // Whether `type` is one of the engine's message numbers (2024-2034, 3024).
  static bool IsNotificationType(int type);
  // Events that exist right now (made and not yet destroyed), for checks that none is lost.
  static int LiveCount();

 private:
  Notification m_notification;
  static std::atomic<int> s_nLive;
};

class CWindowNotifyTarget : public NotifyTarget {
 public:
  explicit CWindowNotifyTarget(QObject* receiver);
  ~CWindowNotifyTarget() override;

  // From any thread. False once the receiver has been detached; the notification is then
  // released here.
  bool Post(Notification notification) override;

  // The receiver is going away: later posts are refused. Waits for a post in progress, so no
  // event is queued for the receiver after this returns.
  void Detach();

 private:
  std::mutex m_mutex;
  QObject* m_pReceiver;
};

}  // namespace fenk
