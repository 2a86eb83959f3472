// The status bar's lock-key indicators: "CAP", "NUM" and "SCRL", each shown while its lock is
// on and blank while it is off.
#pragma once

#include <QLabel>
#include <QTimer>
#include <array>
#include <functional>

class QStatusBar;

namespace fenk {

class CLockKeyIndicators : public QObject {
  Q_OBJECT

 public:
  // Whether the lock of an indicator id (ID_INDICATOR_CAPS, _NUM, _SCRL) is on.
  using LockReader = std::function<bool(int indicatorId)>;

  // Adds the three panes at the right of `bar`, in order, and keeps them current.
  CLockKeyIndicators(QStatusBar& bar, LockReader reader);

  // Reads the locks again now.
  void Refresh();
  QLabel& Pane(int index) { return *m_panes[index]; }

  // The keyboard LEDs the kernel exposes under /sys/class/leds; off when there is none.
  static LockReader SystemLocks(const QString& ledFolder = QStringLiteral("/sys/class/leds"));

 private:
  std::array<QLabel*, 3> m_panes{};
  LockReader m_fnRead;
  QTimer m_timer;
};

}  // namespace fenk
