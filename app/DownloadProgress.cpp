/*
 * Shows the running download in a status bar, as a text label with a page bar beside it. Begin
 * resets the counts and starts the clock and the timer; page and photo calls then change the
 * counts, and Refresh rewrites the text from them. Saved bytes are kept as timed samples, from
 * which the speed is worked out. End stops the timer and hides both widgets but leaves the counts
 * readable.
 */
#include "app/DownloadProgress.h"

#include <QFontMetrics>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

namespace fenk {
namespace {

constexpr int kPageBarWidth = 120;
constexpr int kTickMs = 1000;

}  // namespace

// The unit changes at 1024 and 1024 * 1024: 1023.9 gives "1023 B/s", its fraction cut off, and
// 1536 gives "1.5 KB/s".
QString SpeedText(double bytesPerSecond) {
  if (bytesPerSecond < 1024.0) {
    return QStringLiteral("%1 B/s").arg(static_cast<qint64>(bytesPerSecond));
  }
  if (bytesPerSecond < 1024.0 * 1024.0) {
    return QStringLiteral("%1 KB/s").arg(bytesPerSecond / 1024.0, 0, 'f', 1);
  }
  return QStringLiteral("%1 MB/s").arg(bytesPerSecond / (1024.0 * 1024.0), 0, 'f', 1);
}

CDownloadProgress::CDownloadProgress(QStatusBar& bar) : QLabel(&bar) {
  setObjectName(QStringLiteral("download-progress"));
  setTextFormat(Qt::PlainText);
  setContentsMargins(6, 0, 6, 0);
  m_pPageBar = new QProgressBar(&bar);
  m_pPageBar->setObjectName(QStringLiteral("page-progress"));
  m_pPageBar->setFixedWidth(kPageBarWidth);
  m_pPageBar->setTextVisible(true);
  m_pPageBar->setFormat(QStringLiteral("%v / %m"));
  bar.insertPermanentWidget(0, this);
  bar.insertPermanentWidget(1, m_pPageBar);
  m_pPageBar->hide();
  hide();
  m_tick.setInterval(kTickMs);
  connect(&m_tick, &QTimer::timeout, this, &CDownloadProgress::Refresh);
}

void CDownloadProgress::Begin(const QString& address) {
  m_strTitle = address;
  m_nPage = 1;
  m_nSaved = 0;
  m_nFailed = 0;
  m_bStopping = false;
  m_samples.clear();
  m_clock.start();
  m_tick.start();
  m_pPageBar->hide();
  Refresh();
  show();
}

void CDownloadProgress::SetTitle(const QString& title) {
  if (title != m_strTitle) {
    m_strTitle = title;
    Refresh();
  }
}

void CDownloadProgress::PageBegins(int photos) {
  // A page without photos has nothing to fill the bar with.
  m_pPageBar->setVisible(photos > 0 && !isHidden());
  // The maximum is at least 1 because a QProgressBar with the range 0 to 0 shows a busy animation.
  m_pPageBar->setRange(0, std::max(photos, 1));
  m_pPageBar->setValue(0);
}

void CDownloadProgress::NextPage() {
  ++m_nPage;
  Refresh();
}

void CDownloadProgress::PhotoSaved(uint64_t bytes) {
  ++m_nSaved;
  // A photo of 0 bytes counts as saved but leaves no sample, so it does not affect the speed.
  if (bytes > 0 && m_clock.isValid()) {
    m_samples.emplace_back(m_clock.elapsed(), bytes);
  }
  PhotoEnded();
}

void CDownloadProgress::PhotoFailed() {
  ++m_nFailed;
  PhotoEnded();
}

void CDownloadProgress::PhotoEnded() {
  // Photos beyond the announced number leave the bar full.
  m_pPageBar->setValue(std::min(m_pPageBar->value() + 1, m_pPageBar->maximum()));
  Refresh();
}

void CDownloadProgress::Stopping() {
  // A stop asked while nothing is shown sets no flag.
  if (isVisible()) {
    m_bStopping = true;
    Refresh();
  }
}

void CDownloadProgress::End() {
  m_bStopping = false;
  m_tick.stop();
  m_pPageBar->hide();
  hide();
}

double CDownloadProgress::BytesPerSecond() const {
  if (!m_clock.isValid()) {
    return 0.0;
  }
  const qint64 now = m_clock.elapsed();
  uint64_t bytes = 0;
  for (const auto& [at, size] : m_samples) {
    if (now - at <= kSpeedWindowMs) {
      bytes += size;
    }
  }
  // A download younger than the window is measured over its own time, never less than 1/4 s.
  const qint64 span = std::clamp<qint64>(now, 250, kSpeedWindowMs);
  // With 51200 bytes saved after 100 ms the span is 250 ms, giving 204800 bytes a second, shown as
  // "200.0 KB/s". After 10 s the span is 3000 ms.
  return static_cast<double>(bytes) * 1000.0 / static_cast<double>(span);
}

QString CDownloadProgress::TextWithoutSpeed() const {
  const QString shown = text();
  // Must match the wording of the format string in Refresh. The stopping text has no such part and
  // is returned whole.
  const qsizetype speed = shown.indexOf(QString::fromUtf16(u" | 速度 "));
  return speed < 0 ? shown : shown.left(speed);
}

void CDownloadProgress::Refresh() {
  if (m_clock.isValid()) {
    const qint64 now = m_clock.elapsed();
    // Samples are added in time order, so checking the front is enough. One exactly 3000 ms old
    // stays, as BytesPerSecond still counts it.
    while (!m_samples.empty() && now - m_samples.front().first > kSpeedWindowMs) {
      m_samples.pop_front();
    }
  }
  if (m_bStopping) {
    setText(QString::fromUtf16(u"正在停止…"));
    return;
  }
  const QString title = fontMetrics().elidedText(m_strTitle, Qt::ElideMiddle, kMaxTitleWidth);
  // The arg call with several strings fills the places in one pass, so a title containing "%2" is
  // left as it is.
  setText(QString::fromUtf16(u"正在下载: %1 | 第 %2 页 | 已保存 %3 张 | 失败 %4 张 | 速度 %5")
              .arg(title, QString::number(m_nPage), QString::number(m_nSaved),
                   QString::number(m_nFailed), SpeedText(BytesPerSecond())));
  setToolTip(m_strTitle);
}

}  // namespace fenk
