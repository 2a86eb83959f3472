#include "app/AddressIntake.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace fenk {

CAddressIntake::CAddressIntake(std::function<bool()> busy,
                               std::function<void(const QString&)> start, QObject* parent)
    : QObject(parent), m_fnBusy(std::move(busy)), m_fnStart(std::move(start)) {}

void CAddressIntake::Take(const QStringList& addresses) {
  for (const QString& address : addresses) {
    const QString trimmed = address.trimmed();
    if (!trimmed.isEmpty()) {
      m_pending << trimmed;
    }
  }
  StartWaiting();
}

void CAddressIntake::DownloadOver() { QTimer::singleShot(0, this, &CAddressIntake::StartWaiting); }

void CAddressIntake::StartWaiting() {
  // One that does not start (a known album whose question was answered "no", an empty
  // address) leaves the turn to the next.
  while (!m_pending.isEmpty() && !m_fnBusy()) {
    m_fnStart(m_pending.takeFirst());
  }
}

QStringList AddressesIn(const QMimeData& data) {
  QStringList addresses;
  if (data.hasUrls()) {
    for (const QUrl& url : data.urls()) {
      addresses << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
  } else if (data.hasText()) {
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    addresses = data.text().split(kBlanks, Qt::SkipEmptyParts);
  }
  addresses.removeAll(QString());
  return addresses;
}

}  // namespace fenk
