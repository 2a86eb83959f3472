// A desktop notification through the freedesktop notification service on the session bus. A
// desktop without a session bus or without the service shows nothing, and nothing is said: the
// notification only adds to what the window shows.
#pragma once

#include <QString>

namespace fenk {

// Sends the notification without waiting for an answer. False when there is no session bus
// to send it on (whether a service shows it is not waited for).
bool NotifyDesktop(const QString& summary, const QString& body);

}  // namespace fenk
