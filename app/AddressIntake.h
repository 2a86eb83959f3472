// Addresses that come from outside the address box: the command line, a second `fenk` started
// while this window runs, a link dropped on the window, text pasted into the album list. Each is
// taken as if typed into the address box and started; while a download runs, the others wait in
// a small list and start one by one as each album ends.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMimeData;

namespace fenk {

class CAddressIntake : public QObject {
  Q_OBJECT

 public:
  // `busy`: a download runs, so a start now would be refused. `start`: puts the address in the
  // box and starts it as the start button does (asking first when the catalogue knows it).
  CAddressIntake(std::function<bool()> busy, std::function<void(const QString&)> start,
                 QObject* parent = nullptr);

  // Takes `addresses` in order: the first starts now unless a download runs, the rest wait.
  void Take(const QStringList& addresses);
  // A download is over: the next waiting address starts (once the window is back in its loop,
  // so the end of the last one is wholly handled first).
  void DownloadOver();

  const QStringList& Pending() const { return m_pending; }

 private:
  void StartWaiting();

  std::function<bool()> m_fnBusy;
  std::function<void(const QString&)> m_fnStart;
  QStringList m_pending;
};

// The addresses a drop or the clipboard carries: its links (as text, local files as their path)
// or else the words of its text, one address a word.
QStringList AddressesIn(const QMimeData& data);

}  // namespace fenk
