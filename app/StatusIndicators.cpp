/*
 * Puts three lock-key labels in a status bar and polls a reader function twice a second to decide
 * whether each shows its text or stays blank. The reader is passed in, so the labels know nothing
 * of where the state comes from; SystemLocks() builds one that looks at LED files.
 */
#include "app/StatusIndicators.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QStatusBar>

#include "app/Commands.h"

namespace fenk {
namespace {

struct Indicator {
  int id;
  const char* text;
  const char* led;  // the end of the LED's name under /sys/class/leds
};
// Pane i shows entry i, so the number and order of entries must match m_panes.
constexpr Indicator kIndicators[] = {{ID_INDICATOR_CAPS, "CAP", "::capslock"},
                                     {ID_INDICATOR_NUM, "NUM", "::numlock"},
                                     {ID_INDICATOR_SCRL, "SCRL", "::scrolllock"}};

constexpr int kRefreshMs = 500;

}  // namespace

CLockKeyIndicators::CLockKeyIndicators(QStatusBar& bar, LockReader reader)
    : QObject(&bar), m_fnRead(std::move(reader)) {
  for (size_t i = 0; i < m_panes.size(); ++i) {
    auto* pane = new QLabel(&bar);
    pane->setObjectName(QStringLiteral("indicator-%1").arg(kIndicators[i].id));
    pane->setAlignment(Qt::AlignCenter);
    // As wide as its text, whether the text shows or not.
    pane->setMinimumWidth(
        pane->fontMetrics().horizontalAdvance(QLatin1String(kIndicators[i].text)) + 10);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    bar.addPermanentWidget(pane);
    m_panes[i] = pane;
  }
  connect(&m_timer, &QTimer::timeout, this, &CLockKeyIndicators::Refresh);
  m_timer.start(kRefreshMs);
  // Fills the panes at once; the first tick comes only after 500 ms.
  Refresh();
}

void CLockKeyIndicators::Refresh() {
  for (size_t i = 0; i < m_panes.size(); ++i) {
    // An empty reader counts as every lock being off.
    const bool on = m_fnRead && m_fnRead(kIndicators[i].id);
    const QString text = on ? QLatin1String(kIndicators[i].text) : QString();
    if (m_panes[i]->text() != text) {
      m_panes[i]->setText(text);
    }
  }
}

CLockKeyIndicators::LockReader CLockKeyIndicators::SystemLocks(const QString& ledFolder) {
  // The folder is captured by value, so the reader can outlive the argument. It is listed anew on
  // each call, so a keyboard plugged in later is found.
  return [ledFolder](int indicatorId) {
    const Indicator* indicator = nullptr;
    for (const Indicator& entry : kIndicators) {
      if (entry.id == indicatorId) {
        indicator = &entry;
      }
    }
    if (indicator == nullptr) {
      return false;
    }
    // Any keyboard with the lock on counts.
    const QDir folder(ledFolder);
    const QStringList leds = folder.entryList({QStringLiteral("*") + QLatin1String(indicator->led)},
                                              QDir::Dirs | QDir::System);
    for (const QString& led : leds) {
      QFile brightness(folder.filePath(led + QStringLiteral("/brightness")));
      // The file holds a number and a line break: "1\n" gives 1, on. Text that is no number gives
      // 0, off.
      if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed().toInt() > 0) {
        return true;
      }
    }
    return false;
  };
}

}  // namespace fenk
