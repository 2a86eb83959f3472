#include "app/QuitSignals.h"

#include <poll.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace fenk {
namespace {

// The pipe's writing end, read by the handler: -1 while no object takes the signals.
std::atomic<int> s_nWriteFd{-1};

}  // namespace

CQuitSignals::CQuitSignals(QObject* parent) : QObject(parent) {
  if (s_nWriteFd.load() >= 0 || ::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    m_fds[0] = m_fds[1] = -1;
    return;
  }
  m_pNotifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
  connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &CQuitSignals::Drain);
  s_nWriteFd.store(m_fds[1]);
  struct sigaction action {};
  action.sa_handler = &CQuitSignals::OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &m_oldTerm);
  ::sigaction(SIGINT, &action, &m_oldInt);
}

CQuitSignals::~CQuitSignals() {
  if (!IsActive()) {
    return;
  }
  ::sigaction(SIGTERM, &m_oldTerm, nullptr);
  ::sigaction(SIGINT, &m_oldInt, nullptr);
  s_nWriteFd.store(-1);
  m_pNotifier.reset();
  ::close(m_fds[0]);
  ::close(m_fds[1]);
}

void CQuitSignals::OnSignal(int signalNumber) {
  // Only what a signal handler may do: one write, errno left as it was. A full pipe already
  // holds a request, so a lost byte loses nothing.
  const int savedErrno = errno;
  const int fd = s_nWriteFd.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

bool CQuitSignals::Pending() const {
  pollfd waiting{m_fds[0], POLLIN, 0};
  return m_fds[0] >= 0 && ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
}

void CQuitSignals::Drain() {
  unsigned char bytes[16];
  ssize_t got = 0;
  while ((got = ::read(m_fds[0], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      emit quitRequested(bytes[i]);
    }
  }
}

}  // namespace fenk
