/*
 * Accepts connections on a loopback port and gives each its own thread, which reads one request
 * head, checks its credentials, records it and then either refuses with 407 or joins the client to
 * the target port. The acceptor and connection threads share one Impl, whose mutex guards the
 * recorded requests and the list of threads. Shutdown runs in a fixed order: raise the flag, wake
 * and join the acceptor, then join the connections.
 */
#include "tests/support/TunnelProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/TestHttpServer.h"

namespace fenk::test {
namespace {

// Returns a connected socket that the caller must close, or -1 with nothing left open. It serves
// both to reach the tunnel's target and to wake the acceptor at shutdown.
int ConnectLocal(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) {
    ::close(fd);
  }
  return -1;
}

// One send may take just part of the data: of 16384 bytes it might accept 10000, and the loop then
// sends the other 6384. MSG_NOSIGNAL turns a write to a closed connection into an error instead of
// a SIGPIPE that would end the test program.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) {
      return false;
    }
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// Copies bytes both ways until either side closes.
void Relay(int a, int b) {
  char buffer[16384];
  for (;;) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    // Ten seconds without a byte from either side also end the tunnel.
    if (::poll(fds, 2, 10000) <= 0) {
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a hang-up or an error is reported unasked, and the recv
      // below then returns 0 or less and ends the relay.
      if (fds[i].revents != 0) {
        const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
        if (got <= 0 || !SendAll(fds[1 - i].fd, buffer, static_cast<size_t>(got))) {
          return;
        }
      }
    }
  }
}

}  // namespace

// The address, port and credentials are set before the acceptor starts and then stay as they are,
// so threads read them without the mutex.
struct TunnelProxy::Impl {
  std::string expected;  // "Basic <base64 of user:password>"
  uint16_t targetPort = 0;
  int listener = -1;
  uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::mutex mutex;
  std::vector<Seen> seen;
  std::vector<std::thread> connections;

  // Runs on the connection's own thread and owns `client`, which it closes on every path.
  void Serve(int client) {
    std::string head;
    char c = 0;
    // Reads a byte at a time so as to stop right after the blank line: anything beyond it belongs
    // to the tunnel and must be left for Relay.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 &&
           ::recv(client, &c, 1, 0) == 1) {
      head += c;
    }
    Seen request;
    request.requestLine = head.substr(0, head.find("\r\n"));
    // The leading line break ties the match to the start of a header line. For
    // "Proxy-Authorization: Basic dTpw" the value kept is "Basic dTpw", which is what user "u"
    // with password "p" must send.
    const std::string name = "\r\nProxy-Authorization: ";
    if (const size_t at = head.find(name); at != std::string::npos) {
      const size_t start = at + name.size();
      request.authorization = head.substr(start, head.find("\r\n", start) - start);
    }
    const bool allowed = targetPort != 0 && request.authorization == expected;
    request.status = allowed ? 200 : 407;
    {
      // Recorded before any answer goes out, so a client that has its answer finds the request in
      // Requests(). The lock ends with this block, as a tunnel may stay open for long.
      std::lock_guard lock(mutex);
      seen.push_back(request);
    }
    if (!allowed) {
      const std::string refusal =
          "HTTP/1.1 407 Proxy Authentication Required\r\n"
          "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n"
          "Connection: close\r\n\r\n";
      SendAll(client, refusal.data(), refusal.size());
    } else if (const int target = ConnectLocal(targetPort); target >= 0) {
      // No length is declared: after the blank line the connection carries the tunnel's bytes.
      const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
      if (SendAll(client, established.data(), established.size())) {
        Relay(client, target);
      }
      ::close(target);
    }
    ::close(client);
  }
};

TunnelProxy::TunnelProxy(std::string user, std::string password, uint16_t targetPort)
    : m_impl(std::make_unique<Impl>()) {
  m_impl->expected = "Basic " + Base64(user + ":" + password);
  m_impl->targetPort = targetPort;
  m_impl->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port is left at 0, so the system picks a free one, and getsockname reads it back into
  // `address`.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (m_impl->listener < 0 ||
      ::bind(m_impl->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_impl->listener, 16) != 0 ||
      ::getsockname(m_impl->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the tunnel proxy cannot listen");
  }
  m_impl->port = ntohs(address.sin_port);
  m_impl->acceptor = std::thread([impl = m_impl.get()] {
    for (;;) {
      const int client = ::accept4(impl->listener, nullptr, nullptr, SOCK_CLOEXEC);
      // Checked before the client is served, so the destructor's own wake-up connection is closed
      // and not recorded.
      if (impl->stopping.load()) {
        if (client >= 0) {
          ::close(client);
        }
        return;
      }
      if (client < 0) {
        continue;
      }
      std::lock_guard lock(impl->mutex);
      impl->connections.emplace_back([impl, client] { impl->Serve(client); });
    }
  });
}

TunnelProxy::~TunnelProxy() {
  // Set before the wake-up connection, or the acceptor could serve it and go back to waiting.
  m_impl->stopping.store(true);
  // Wakes the acceptor: a connection of our own, then the listener closed.
  if (const int wake = ConnectLocal(m_impl->port); wake >= 0) {
    ::close(wake);
  }
  m_impl->acceptor.join();
  ::close(m_impl->listener);
  std::vector<std::thread> connections;
  {
    // The threads are moved out and joined without the lock, because Serve takes the same mutex to
    // record its request and a join under it could deadlock.
    std::lock_guard lock(m_impl->mutex);
    connections.swap(m_impl->connections);
  }
  for (std::thread& connection : connections) {
    connection.join();
  }
}

std::string TunnelProxy::ProxyText() const { return "127.0.0.1:" + std::to_string(m_impl->port); }

std::vector<TunnelProxy::Seen> TunnelProxy::Requests() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->seen;
}

}  // namespace fenk::test
