#include "app/InstanceLink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

namespace fenk {
namespace {

// What a later start sends: this line, one address a line, and an empty line at the end. The
// window answers kTaken once it has them.
constexpr char kGreeting[] = "fenk-addresses-1\n";
constexpr char kTaken[] = "taken\n";
// Anything longer is no start of ours.
constexpr qint64 kMaxMessage = 1 << 20;

// The display the window shows on, made fit for a file name: X11's DISPLAY, else Wayland's
// socket name, else none (a platform without a display, as in tests).
QString DisplayName() {
  QString display = qEnvironmentVariable("DISPLAY");
  if (display.isEmpty()) {
    display = qEnvironmentVariable("WAYLAND_DISPLAY");
  }
  if (display.isEmpty()) {
    display = QStringLiteral("none");
  }
  static const QRegularExpression kUnfit(QStringLiteral("[^A-Za-z0-9._-]"));
  return display.replace(kUnfit, QStringLiteral("_"));
}

// Only the user's own processes may hand the window addresses, and take them.
bool PeerIsThisUser(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                      &length) == 0 &&
         peer.uid == ::getuid();
}

}  // namespace

QString CInstanceLink::DefaultSocketPath() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists()) {
    return runtime + QStringLiteral("/fenk-") + DisplayName() + QStringLiteral(".socket");
  }
  return QDir::tempPath() + QStringLiteral("/fenk-") + QString::number(::getuid()) + u'-' +
         DisplayName() + QStringLiteral(".socket");
}

CInstanceLink::CInstanceLink(QString socketPath, QObject* parent)
    : QObject(parent), m_strPath(std::move(socketPath)) {}

CInstanceLink::~CInstanceLink() {
  if (m_pServer != nullptr) {
    m_pServer->close();  // removes the socket file
  }
}

bool CInstanceLink::HandOver(const QStringList& addresses, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(m_strPath);
  if (!socket.waitForConnected(timeoutMs)) {
    return false;
  }
  // Where the socket lies in the shared temporary folder, another user could listen there first
  // to read the addresses: they go only to a window of this user.
  if (!PeerIsThisUser(socket)) {
    return false;
  }
  QByteArray message(kGreeting);
  for (const QString& address : addresses) {
    // An address is one line: line ends inside it cannot be part of it.
    QString line = address;
    line.remove(u'\r').replace(u'\n', u' ');
    if (!line.trimmed().isEmpty()) {  // an empty line ends the message
      message += line.toUtf8() + '\n';
    }
  }
  message += '\n';
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs)) {
    return false;
  }
  QByteArray answer;
  while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs)) {
    answer += socket.readAll();
  }
  return answer == kTaken;
}

bool CInstanceLink::Listen(std::function<void(const QStringList&)> take) {
  m_fnTake = std::move(take);
  m_pServer = new QLocalServer(this);
  // The socket file is the user's alone.
  m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_pServer->listen(m_strPath)) {
    // Left behind by a window that ended without closing it: no window answered HandOver, so
    // nobody listens there.
    QLocalServer::removeServer(m_strPath);
    if (!m_pServer->listen(m_strPath)) {
      return false;
    }
  }
  connect(m_pServer, &QLocalServer::newConnection, this, &CInstanceLink::OnConnection);
  return true;
}

void CInstanceLink::OnConnection() {
  while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(*socket)) {
      socket->abort();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    OnReadable(socket);  // what arrived before the connection was taken
  }
}

void CInstanceLink::OnReadable(QLocalSocket* socket) {
  if (socket->bytesAvailable() + socket->property("received").toByteArray().size() > kMaxMessage) {
    socket->abort();
    return;
  }
  QByteArray received = socket->property("received").toByteArray() + socket->readAll();
  socket->setProperty("received", received);
  if (!received.endsWith("\n\n") || !received.startsWith(kGreeting)) {
    if (!QByteArray(kGreeting).startsWith(received.left(sizeof kGreeting - 1))) {
      socket->abort();  // not a start of ours
    }
    return;
  }
  QStringList addresses;
  const QList<QByteArray> lines = received.mid(sizeof kGreeting - 1).split('\n');
  for (const QByteArray& line : lines) {
    if (!line.isEmpty()) {
      addresses << QString::fromUtf8(line);
    }
  }
  socket->write(kTaken);
  socket->flush();
  socket->disconnectFromServer();
  if (m_fnTake) {
    m_fnTake(addresses);
  }
}

}  // namespace fenk
