#include "app/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "app/Commands.h"

namespace fenk {
namespace {

constexpr int kShownForMs = 8000;

}  // namespace

bool NotifyDesktop(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    return false;
  }
  QDBusMessage message = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Application, replaced id (none), icon, summary, body, actions, hints, time shown.
  message << QLatin1String(kAppName) << 0u << QStringLiteral("fenk") << summary << body
          << QStringList() << QVariantMap() << kShownForMs;
  // Sent, not called: a desktop without the service answers with an error nobody waits for.
  return bus.send(message);
}

}  // namespace fenk
