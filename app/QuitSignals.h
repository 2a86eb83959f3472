// SIGTERM and SIGINT as a request to the window: the handler only writes a byte to a pipe, and
// the pipe's notifier turns it into a queued call on the window's thread, where the download
// can be stopped and recorded before the program ends.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <memory>

namespace fenk {

class CQuitSignals : public QObject {
  Q_OBJECT

 public:
  // Takes SIGTERM and SIGINT over until destroyed, when the handlers before come back. One at a
  // time: a second one while the first lives takes nothing over (IsActive() is false).
  explicit CQuitSignals(QObject* parent = nullptr);
  ~CQuitSignals() override;
  CQuitSignals(const CQuitSignals&) = delete;
  CQuitSignals& operator=(const CQuitSignals&) = delete;

  bool IsActive() const { return m_pNotifier != nullptr; }
  // A signal has come that the window's thread has not yet taken: true while that thread is
  // busy elsewhere (waiting for the catalogue), so that the wait can end for it.
  bool Pending() const;

 signals:
  // On the thread that made this object, once per signal received.
  void quitRequested(int signalNumber);

 private:
  static void OnSignal(int signalNumber);
  void Drain();

  int m_fds[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> m_pNotifier;
  struct sigaction m_oldTerm {};
  struct sigaction m_oldInt {};
};

}  // namespace fenk
