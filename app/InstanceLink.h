// One window per user and display: the first `fenk` listens on a local socket named after the
// user and the display; a later `fenk ADDRESS...` hands its addresses to that window through it
// and ends at once instead of opening a second window.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace fenk {

class CInstanceLink : public QObject {
  Q_OBJECT

 public:
  // The socket of this user on this display: in $XDG_RUNTIME_DIR (the user's own folder) when
  // there is one, else in the temporary folder with the user id in the name.
  static QString DefaultSocketPath();

  explicit CInstanceLink(QString socketPath = DefaultSocketPath(), QObject* parent = nullptr);
  ~CInstanceLink() override;

  // Hands `addresses` (possibly none: the window then just comes to the front) to a window
  // that listens already. True once that window said it took them; false when none listens or
  // it did not answer within `timeoutMs`.
  bool HandOver(const QStringList& addresses, int timeoutMs = 5000);

  // Listens for later starts; `take` gets the addresses of each on this thread. False when the
  // socket cannot be made (the window then runs on alone).
  bool Listen(std::function<void(const QStringList&)> take);

  const QString& SocketPath() const { return m_strPath; }

 private:
  void OnConnection();
  void OnReadable(QLocalSocket* socket);

  QString m_strPath;
  QLocalServer* m_pServer = nullptr;
  std::function<void(const QStringList&)> m_fnTake;
};

}  // namespace fenk
